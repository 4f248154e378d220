// Gathers the postings of one column in memory, record by record upwards, and writes its index.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/catalog.h"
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

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// A map that is searched without making a string of the key.
template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

template <typename Value>
Value& FindOrAdd(TextMap<Value>& map, std::string_view text) {
  const auto found = map.find(text);
  return found != map.end() ? found->second : map[std::string(text)];
}

struct IndexBuilder {
  TextMap<PostingList> words;         // numbers and dates go by their keys
  std::vector<PostingList> limits;    // for each attribute that has a limit object
  std::vector<uint8_t> weight_bytes;  // for each record
};

// `unit` is the bytes of its position unit, if the index has any.
void AddOccurrence(PostingList& list, uint32_t record, std::string_view unit = {});

// Uses the builder up.
bool WriteIndex(SealedWriter& writer, const Column& column, IndexBuilder& builder,
                StoredColumn& stored);

}  // namespace kernel
