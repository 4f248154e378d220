// Making sort entries from records.
#include "order/sort_keys.h"

#include <cmath>

#include "order/collation.h"
#include "order/sort_settings.h"

namespace kvo {
namespace {

// Puts a record that the search marked as strong ahead of all others when the newest come first.
constexpr char kMarkedDateBit = '\x80';

// A float or integer weight multiplies the score, an int32 being read as unsigned, so that -1
// counts as 4294967295. A weight of another type replaces the score, and thus gives a value even
// where the score is NAN; it is clamped because a double beyond a float's range has no defined
// conversion.
float Weighted(float score, KeyType type, const char* weight) {
  switch (type) {
    case YKS_KEY_FLOAT:
      return score * LoadKey<float>(weight);
    case YKS_KEY_INT32:
      return score * static_cast<float>(static_cast<uint32_t>(IntegerValue<int32_t>(weight)));
    case YKS_KEY_LARGE:
      return score * static_cast<float>(IntegerValue<int64_t>(weight));
    default:
      constexpr double kLargest = std::numeric_limits<float>::max();
      return static_cast<float>(std::clamp(NumberValue(type, weight), -kLargest, kLargest));
  }
}

// Counts the distances that the record's age, in record ids, exceeds. An age of 60 against
// distances 10, 50, 200 passes two; with a `base_class` of 1 that selects factor 3, if
// YKS_AGE_LIMITS is no lower.
float AgeFactor(const tagYKS_DATAFocus& focus, RecordId record) {
  const uint32_t age = focus.record - record;
  uint32_t steps = 0;
  while (steps < YKS_AGE_LIMITS && age > focus.distances[steps]) ++steps;
  return SortAgeClasses().factors[std::min<uint32_t>(focus.base_class + steps, YKS_AGE_LIMITS)];
}

// Replaces the values of the weight column by the records' relevance.
void ComputeRelevance(const KeyReader& reader, KeyValues& key) {
  const BoundKeys& bound = reader.bound;
  for (size_t at = 0; at < reader.batch.triples.size(); ++at) {
    const HistTriple& triple = reader.batch.triples[at];
    // The sign of a weight is a mark, which ComputeDates reads, and not part of the score. NAN
    // stands for a missing score and survives the multiplications below.
    float value = bound.has_scores ? std::fabs(triple.weight) : NAN;
    if (const char* weight = key.values[at].bytes) {
      value = Weighted(value, bound.weight_type, weight);
    }
    if (bound.recency_column != 0) value *= AgeFactor(reader.focus, triple.record);
    std::memcpy(key.computed[at].data(), &value, sizeof value);
    // The value points into `computed`, which must not be resized while it is in use. A NAN
    // becomes a null, for which BuildItem writes the key of a missing value.
    key.values[at] = {std::isnan(value) ? nullptr : key.computed[at].data(), sizeof value};
  }
}

// The newest bucket date that is not later than `date`; zeros when the date is older than all.
DateKey BucketOf(std::span<const DateKey> buckets, const char* date) {
  // Takes the first match, so the buckets must run from newest to oldest. With buckets 1 and 7
  // days back, a date 3 days old is before the first and gets the second.
  for (const DateKey& bucket : buckets) {
    if (std::memcmp(bucket.data(), date, bucket.size()) <= 0) return bucket;
  }
  return {};
}

void ComputeDates(const RecordBatch& batch, std::span<const DateKey> buckets, KeyValues& key) {
  // Without buckets or weights the values go on pointing at the stored dates, and nothing is
  // copied.
  if (buckets.empty() && batch.triples.empty()) return;
  for (size_t at = 0; at < batch.ids.size(); ++at) {
    const char* stored = key.values[at].bytes;
    const bool is_marked = !batch.triples.empty() && batch.triples[at].weight < 0;
    if (stored == nullptr || (!is_marked && buckets.empty())) continue;
    DateKey& date = key.computed[at];
    // The mark goes before the buckets: a marked record keeps its own full date, so marked records
    // are still ordered by date among themselves.
    date = is_marked ? LoadKey<DateKey>(stored) : BucketOf(buckets, stored);
    if (is_marked) date[0] |= kMarkedDateBit;
    key.values[at].bytes = date.data();
  }
}

// Copies a text without its punctuation and on one line, as far as a key has room for it.
size_t CopyKeyText(const KeyReader& reader, std::string_view text, char* out) {
  // One byte is kept back for the closing zero.
  constexpr size_t kRoom = kMostKeyBytes - 1;
  const Charset charset = reader.bound.charset;
  size_t length = 0;
  for (size_t at = 0; at < text.size() && length < kRoom;) {
    const char first = text[at];
    if (static_cast<uint8_t>(first) < reader.ascii_punctuation.size()) {
      ++at;
      if (reader.ascii_punctuation[static_cast<uint8_t>(first)]) continue;
      // A zero within the text must not pass for the one that ends the key, so it is replaced.
      out[length++] = first == '\r' || first == '\n' ? ' ' : first == '\0' ? '\r' : first;
      continue;
    }
    const std::string_view character = CharAt(text, at, charset);
    at += character.size();
    if (Y_IsPunct(character.data(), KitLength(character), charset)) continue;
    // A character is never split: with 254 bytes written, one of 3 bytes does not fit the last
    // free byte, and the copy ends there.
    if (character.size() > kRoom - length) break;
    length += character.copy(out + length, character.size());
  }
  return length;
}

// Writes a text's key with its zero and answers its length; 0 when nothing is left of the text.
size_t BuildStringKey(const KeyReader& reader, std::string_view text, char* key) {
  const BoundKeys& bound = reader.bound;
  size_t length = CopyKeyText(reader, text, key);
  // A text of nothing but punctuation ends up here and is then treated by BuildItem like a missing
  // value.
  if (length == 0) return 0;
  if (bound.lower_case) Y_ToLowerStr(key, static_cast<ptrdiff_t>(length), bound.charset);
  if (bound.collation != YKS_COLLATE_NONE) {
    char collated[CollatedRoom(kMostKeyBytes)];
    length = CollateKeyBuild({key, length}, bound.charset, bound.collation, collated);
    // A collated key may outgrow the text it came from. One of 300 bytes is cut to 255, which
    // makes 256 with the zero, the most that an item can hold.
    length = std::min(length, kMostKeyBytes - 1);
    std::memcpy(key, collated, length);
  }
  key[length] = '\0';
  return length + 1;
}

char* BuildItem(const KeyReader& reader, size_t index, size_t at, char* item) {
  const KeyType type = reader.bound.keys[index].type;
  const tagYKS_DATAValue& value = reader.keys[index].values[at];
  const std::string_view no_value = reader.keys[index].no_value;
  char* key = item + kItemHeadBytes;
  size_t length = 0;
  if (value.bytes != nullptr && type == YKS_KEY_STRING) {
    length = BuildStringKey(reader, {value.bytes, value.length}, key);
  } else if (value.bytes != nullptr) {
    // For types other than strings the width is that of the type's key for no value, not the
    // length reported with the value.
    length = no_value.size();
    std::memcpy(key, value.bytes, length);
  }
  if (length == 0) length = no_value.copy(key, no_value.size());
  // A length of 256 wraps to 0 here, which ItemKeyLength turns back into 256.
  item[0] = static_cast<char>(length);
  item[1] = static_cast<char>(type);
  return key + length;
}

}  // namespace

bool KeyReaderOpen(KeyReader& reader) {
  const BoundKeys& bound = reader.bound;
  // Column ids of 0, for a key or weight that has no column, may go in; ColumnReaderOpen drops
  // them.
  std::vector<uint32_t> columns{bound.weight_column};
  bool has_strings = false;
  for (const SortKeySpec& key : bound.keys) {
    columns.push_back(key.column);
    reader.keys.push_back({.no_value = NoValueKey(key.type)});
    has_strings |= key.type == YKS_KEY_STRING;
  }
  // Code 0 is left out, since CopyKeyText has its own replacement for it; without string keys the
  // table is not needed.
  for (size_t code = 1; has_strings && code < reader.ascii_punctuation.size(); ++code) {
    const char character = static_cast<char>(code);
    reader.ascii_punctuation[code] = Y_IsPunct(&character, 1, bound.charset) != 0;
  }
  // Sized once for the largest entry, padding included, because BuildItem writes without checking
  // for room.
  reader.entry.resize(LargestEntry(bound));
  if (!ColumnReaderOpen(reader.columns, bound.database, std::move(columns))) return false;
  return bound.recency_column == 0 ||
         YKF_FocusDBDataTime(reader.columns.data.get(), SortAgeClasses().limits.data(),
                             bound.recency_column, &reader.focus);
}

bool KeyReaderLoad(KeyReader& reader, const RecordBatch& batch) {
  // Keeps just the spans: the arrays behind them must stay unchanged until the last KeyReaderBuild
  // for this batch.
  reader.batch = batch;
  for (size_t index = 0; index < reader.keys.size(); ++index) {
    const SortKeySpec& spec = reader.bound.keys[index];
    KeyValues& key = reader.keys[index];
    key.values.resize(batch.ids.size());
    // Room comes first, as the steps below leave pointers to `computed` in `values`.
    if (spec.is_relevance || spec.type == YKS_KEY_DATE) key.computed.resize(batch.ids.size());
    // A relevance key loads the weights into `values`, where ComputeRelevance then replaces them
    // by its results.
    const uint32_t column = spec.is_relevance ? reader.bound.weight_column : spec.column;
    if (!ColumnRead(reader.columns, column, batch.ids, key.values)) return false;
    if (spec.is_relevance) ComputeRelevance(reader, key);
    if (spec.type == YKS_KEY_DATE) ComputeDates(batch, spec.buckets, key);
  }
  return true;
}

// Answers the next place, from `at` on, whose first key may still sort within `bound`, or the
// batch's size if there is none. It works on the loaded values, which spares building entries that
// would be turned down.
size_t KeyReaderSkip(const KeyReader& reader, size_t at, KeyPrefix bound) {
  const KeyType first_type = reader.bound.keys.front().type;
  // A string's key is not its stored value.
  if (bound == kLastPrefix || first_type == YKS_KEY_STRING) return at;
  const std::span<const tagYKS_DATAValue> values = reader.keys.front().values;
  const bool ascending = reader.table.keys.front().ascending;
  return WithKeyType(first_type, [=](auto type) {
    size_t next = at;
    for (; next < values.size(); ++next) {
      const char* key = values[next].bytes;
      // An equal prefix is let through, since the rest of the key, later keys or the tie rules may
      // yet decide in its favour.
      if (key != nullptr && PrefixOf<type()>(key, ascending) <= bound) break;
    }
    return next;
  });
}

// The slot points into `reader.entry`, which the next call overwrites, so the caller must copy an
// entry that it wants to keep.
SortSlot KeyReaderBuild(KeyReader& reader, size_t at, uint32_t place) {
  char* const entry = reader.entry.data();
  char* end = entry + sizeof(EntryHead);
  for (size_t index = 0; index < reader.keys.size(); ++index) {
    end = BuildItem(reader, index, at, end);
  }
  while (static_cast<size_t>(end - entry) % kWordBytes != 0) *end++ = '\0';

  const RecordBatch& batch = reader.batch;
  // The head is written last because it holds the padded size. One float key gives 16 + 2 + 4 = 22
  // bytes, padded to 24, so `words` is 6.
  const EntryHead head{
      place, batch.ids[at], batch.triples.empty() ? 0 : std::fabs(batch.triples[at].weight),
      reader.bound.sequence, static_cast<uint16_t>(static_cast<size_t>(end - entry) / kWordBytes)};
  std::memcpy(entry, &head, sizeof head);
  return SlotOf(reader.table, entry);
}

}  // namespace kvo
