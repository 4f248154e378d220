// Gathers the values of one column in memory, and writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "catalog/catalog.h"
#include "load/text_table.h"
#include "storage/database_format.h"

namespace kernel {

struct ValueBuilder {
  std::string values;
  std::vector<uint64_t> value_starts = {0};
  TextTable<std::monostate> strings;  // a string's code is its number here
  std::vector<uint32_t> codes;
  std::vector<StoredDocument> documents;
};

// Adds the value of the next record, from the unused id 0 on. An empty one is no value.
void AddValue(ValueBuilder& builder, const Column& column, std::string_view value,
              StoredDocument document);

// Uses the builder up.
void WriteValues(SealedWriter& writer, ValueBuilder& builder, StoredColumn& stored);

}  // namespace kernel
