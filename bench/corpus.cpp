/*
 * Reads the dictionary entries that the index points to, strips them to plain words, and
 * multiplies them into shuffled records with a random number and tag. Each record points into the
 * vector of entries, so that vector is filled before the first record is made and must not grow
 * afterwards. Queries are drawn from the same entries.
 */
#include "corpus.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>

namespace bench {
namespace {

constexpr size_t kTagCount = 200;
constexpr size_t kQueryCount = 200;

// The most significant digit comes first: "BA" is 1 * 64 + 0 = 64. Only characters of the alphabet
// may occur.
size_t Base64Number(const std::string& digits) {
  constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t number = 0;
  for (const char digit : digits) number = number * kDigits.size() + kDigits.find(digit);
  return number;
}

// The offset and length of each entry; many headwords share one.
std::set<std::pair<size_t, size_t>> EntryPlaces(const std::filesystem::path& index_path) {
  std::set<std::pair<size_t, size_t>> places;
  std::ifstream index(index_path);
  // A headword may hold blanks, so it is read up to the tab. The line break left after the length
  // becomes part of the next word, which is not used.
  for (std::string word, offset, length;
       std::getline(index, word, '\t') && index >> offset >> length;) {
    places.emplace(Base64Number(offset), Base64Number(length));
  }
  return places;
}

// "Don't stop!" becomes "don t stop": a run of other characters leaves one blank, and none at
// either end.
std::string LowerCaseWords(std::string_view text) {
  std::string words;
  for (const unsigned char c : text) {
    if (std::isalnum(c)) {
      words += static_cast<char>(std::tolower(c));
    } else if (!words.empty() && words.back() != ' ') {
      words += ' ';
    }
  }
  if (words.ends_with(' ')) words.pop_back();
  return words;
}

std::vector<std::string> WordsOf(const std::string& text) {
  std::istringstream stream(text);
  return {std::istream_iterator<std::string>(stream), {}};
}

}  // namespace

Corpus ReadCorpus(const std::filesystem::path& data) {
  std::stringstream file;
  file << std::ifstream(data / "gcide.dict").rdbuf();
  const std::string dictionary = file.str();
  Corpus corpus;
  for (const auto& [offset, length] : EntryPlaces(data / "gcide.index")) {
    corpus.entries.push_back(LowerCaseWords(std::string_view(dictionary).substr(offset, length)));
  }

  std::mt19937 random(1);
  for (size_t copy = 0; copy < kCopies; ++copy) {
    for (const std::string& entry : corpus.entries) {
      const int32_t number = std::max(static_cast<int32_t>(random()), -INT32_MAX);
      corpus.records.push_back({&entry, number, "tag" + std::to_string(random() % kTagCount)});
    }
  }
  std::shuffle(corpus.records.begin(), corpus.records.end(), random);
  return corpus;
}

// Relies on there being kCopies records for each entry: with 1000 entries, part 2 is records 2000
// to 2999. `part` must be below kCopies.
std::span<const Record> PartOf(const Corpus& corpus, size_t part) {
  return std::span(corpus.records).subspan(part * corpus.entries.size(), corpus.entries.size());
}

std::vector<Query> DrawQueries(const Corpus& corpus, Kind kind) {
  std::vector<double> lengths;
  for (const std::string& entry : corpus.entries) {
    lengths.push_back(static_cast<double>(std::count(entry.begin(), entry.end(), ' ') + 1));
  }
  std::discrete_distribution<size_t> entry_of_a_word(lengths.begin(), lengths.end());
  std::mt19937 random(2 + static_cast<uint32_t>(kind));
  const bool has_several_words = kind == Kind::kAnd || kind == Kind::kOr || kind == Kind::kPhrase;

  std::vector<Query> queries;
  while (queries.size() < kQueryCount) {
    const std::vector<std::string> words = WordsOf(corpus.entries[entry_of_a_word(random)]);
    const size_t count = has_several_words ? 2 + random() % 2 : 1;
    // An entry that is too short, even an empty one, is drawn again, so the loop needs some entry
    // with enough words.
    if (words.size() < count) continue;
    // With five words and a count of two, the remainder by 4 gives a start from 0 to 3, so the run
    // stays inside the entry.
    const auto first =
        words.begin() + static_cast<ptrdiff_t>(random() % (words.size() - count + 1));
    queries.push_back({kind, {first, first + static_cast<ptrdiff_t>(count)}});
  }
  return queries;
}

}  // namespace bench
