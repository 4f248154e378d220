// Gathers the postings of one column in memory, record by record upwards, and writes its index.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "load/text_table.h"
#include "storage/database_format.h"

namespace kernel {

struct PostingList {
  struct Posting {
    uint32_t record;
    uint32_t occurrences;
  };
  std::vector<Posting> postings;
  std::string units;
};

struct IndexBuilder {
  TextTable<PostingList> words;       // numbers and dates go by their keys
  std::vector<PostingList> limits;    // for each attribute that has a limit object
  std::vector<uint8_t> weight_bytes;  // for each record
};

// `unit` is the bytes of its position unit, if the index has any.
void AddOccurrence(PostingList& list, uint32_t record, std::string_view unit = {});

// Uses the builder up.
bool WriteIndex(SealedWriter& writer, const Column& column, IndexBuilder& builder,
                StoredColumn& stored);

}  // namespace kernel
