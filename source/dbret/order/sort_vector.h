// The sort vector: the keys of a sorted result's records, in their order. See docs/files.md.
#pragma once

#include <string>
#include <vector>

#include "history/rethistkit.h"
#include "store/file.h"

namespace kvo {

struct SortVectorHeader {
  uint32_t largest_words = 0;  // of a record with its head
  uint32_t key_count = 0;
  uint32_t record_count = 0;
  uint32_t reserved = 0;
  double highest_relevance = 0;
  uint32_t is_split = 0;  // the records are in a second file, so that both can grow
  uint32_t spare[3] = {};
};
static_assert(sizeof(SortVectorHeader) == 40);

struct SortVectorRecordHead {
  uint32_t position = 0;  // 0 in the file
  uint32_t words = 0;
};
static_assert(sizeof(SortVectorRecordHead) == 8);

// Where the slot lies that tells where the record `index` (from 0) starts and the one before ends.
constexpr uint64_t SlotOffset(uint64_t index) {
  return sizeof(SortVectorHeader) + index * sizeof(uint64_t);
}

struct SortVectorPaths {
  std::string table;
  std::string data;  // of a split vector
};

// The files of the result's vector under one of its two sets of names (`HistEntry::vector_pair`).
SortVectorPaths SortVectorPathsOf(const HistHandle& history, ResultNumber number, uint16_t pair);

struct SortVectorWriter {
  File table;  // the header and the slots; null: nothing is being written
  File data;   // of a split vector
  SortVectorHeader header;
  uint32_t capacity = 0;        // records that it has slots for
  uint64_t data_end = 0;        // where the next record goes
  std::vector<uint64_t> slots;  // of the last records, which are not yet written
  std::vector<char> records;
};

// Starts a vector of one file, for at most `capacity` records.
bool SortVectorCreate(SortVectorWriter& writer, const std::string& path, size_t key_count,
                      uint32_t capacity);
// Starts a split vector, or goes on with it after its first `kept` records. The writer stays
// without files when they are not there, as after another sort has replaced the vector.
bool SortVectorLoad(SortVectorWriter& writer, const SortVectorPaths& paths, size_t key_count,
                    uint32_t kept);
// Adds the keys of a sort entry, as long as there is a slot for them.
bool SortVectorAppend(SortVectorWriter& writer, const char* entry);
bool SortVectorClose(SortVectorWriter& writer, float highest_relevance);

}  // namespace kvo
