// A sort's keys bound to the columns of one database, and the making of entries from its records.
#pragma once

#include <array>
#include <bitset>

#include "order/section_read.h"
#include "order/sort_entry.h"
#include "order/sort_spec.h"

namespace kvo {

using DateKey = std::array<char, YKS_DATE_SIZE>;

struct SortKeySpec {
  bool is_relevance = false;
  uint32_t column = 0;  // 0: it is missing or refused, and no record has a value
  KeyType type = YKS_KEY_INT32;
  std::vector<DateKey> buckets{};  // newest first
};

struct BoundKeys {
  std::vector<SortKeySpec> keys;
  uint32_t weight_column = 0;  // a number that multiplies or replaces the relevance
  KeyType weight_type = 0;
  uint32_t recency_column = 0;  // a date by which the relevance fades
  uint32_t database = 0;
  uint16_t sequence = 0;
  bool has_scores = true;
  Charset charset = kNoCharset;
  bool lower_case = false;
  uint8_t collation = YKS_COLLATE_NONE;
};

SortKeyTable SortKeyTableOf(const SortSpec& spec);

// Binds the keys for one section and tells the table their types. Date buckets count from `now`.
std::optional<BoundKeys> SortKeysPrepare(const SortSpec& spec, const HistDatabaseRecord& section,
                                         const ColumnSource& source, int64_t now,
                                         SortKeyTable& table);

// The most bytes that an entry with these keys takes.
size_t LargestEntry(const BoundKeys& bound);

// One key of each record of a batch.
struct KeyValues {
  std::vector<tagYKS_DATAValue> values;
  std::vector<DateKey> computed;  // what the values point to when they are not the stored ones
  std::string_view no_value;
};

// Turns the records of one section into entries, on one thread.
struct KeyReader {
  const BoundKeys& bound;
  const SortKeyTable& table;
  ColumnReader columns{};
  tagYKS_DATAFocus focus{};
  RecordBatch batch{};
  std::vector<KeyValues> keys{};
  std::vector<char> entry{};
  std::bitset<128> ascii_punctuation{};
};

bool KeyReaderOpen(KeyReader& reader);
// Reads the keys of a batch. Only the relevance key needs its triples.
bool KeyReaderLoad(KeyReader& reader, const RecordBatch& batch);
// Passes over the batch's records from `at` on whose first key's prefix is known to be above
// `bound`, and answers where it stopped.
size_t KeyReaderSkip(const KeyReader& reader, size_t at, KeyPrefix bound);
// The entry of the batch's record `at`, valid until the next one is built.
SortSlot KeyReaderBuild(KeyReader& reader, size_t at, uint32_t place);

}  // namespace kvo
