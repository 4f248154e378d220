// Reads the stored values of one column, in place.
#pragma once

#include <cstdint>
#include <span>

#include "catalog/home.h"

namespace kernel {

struct ColumnReader {
  const Column* column = nullptr;  // null until it is opened
  const SealedFile* file = nullptr;
  uint32_t max_id = 0;
  size_t key_size = 0;
  size_t code_size = 0;
  Extent values;
  std::span<const uint64_t> value_starts;
  std::span<const uint8_t> codes;
  std::span<const StoredDocument> documents;
};

bool OpenColumnReader(const OpenDatabase& open, const Column& column, ColumnReader& reader);

// One value for each record, whatever its state; none for an id outside the database.
bool ReadValues(const ColumnReader& reader, std::span<const uint32_t> records,
                tagYKS_DATAValue* values);

inline bool ReadValue(const ColumnReader& reader, uint32_t record, tagYKS_DATAValue& value) {
  return ReadValues(reader, {&record, 1}, &value);
}

}  // namespace kernel
