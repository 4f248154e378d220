// The benchmark's records and queries. Both come from fixed seeds, so every run has the same.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace bench {

inline constexpr size_t kCopies = 8;
inline constexpr size_t kBestCount = 10;

struct Record {
  const std::string* text;  // lower-case words with one blank between them
  int32_t number;
  std::string tag;
};

struct Corpus {
  std::vector<std::string> entries;  // of the dictionary
  std::vector<Record> records;       // every entry kCopies times, shuffled
};

Corpus ReadCorpus(const std::filesystem::path& data);
// One of kCopies equal parts of the records.
std::span<const Record> PartOf(const Corpus& corpus, size_t part);

enum class Kind { kTerm, kAnd, kOr, kPhrase, kSort, kClass };

struct Query {
  Kind kind;
  std::vector<std::string> words;
};

// The words are runs drawn from the text, so that common words are common.
std::vector<Query> DrawQueries(const Corpus& corpus, Kind kind);

}  // namespace bench
