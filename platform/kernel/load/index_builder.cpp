/*
 * Collects the postings of an index in memory and writes them in the form that readers walk.
 * AddOccurrence gathers records in rising order, and WriteIndex later sorts the words and passes
 * each list to WritePostings. There Summarize counts and checks, and ArrangePostings lays the list
 * out from the highest record to the lowest, in blocks of neighbouring ids. The limits of a column
 * go the same way, without texts or weight bytes. The tables of words are written last, since they
 * hold the offsets of the postings.
 */
#include "load/index_builder.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "index/word_order.h"
#include "load/refusal.h"

namespace kernel {
namespace {

using WordEntry = TextTable<PostingList>::Entry;

// What writing the postings of an index needs.
struct PostingWriter {
  SealedWriter& file;
  size_t unit_size;
  std::span<const uint8_t> weight_bytes;  // empty: its postings have none
  std::vector<uint8_t> bytes = {};        // of the word being written
};

// Counts what a StoredWord tells of the postings. False when they are too many for the format.
bool Summarize(const PostingList& list, StoredWord& word) {
  uint64_t occurrences = 0;
  uint64_t in_block = 0;
  uint32_t last_block = UINT32_MAX;
  for (const auto& posting : list.postings) {
    // Records rise through the list, so a changed block number means that the block before is
    // complete.
    if (posting.record >> kBlockBits != last_block) {
      last_block = posting.record >> kBlockBits;
      in_block = 0;
      ++word.block_count;
    }
    occurrences += posting.occurrences;
    in_block += posting.occurrences;
    // The running count of units in a block shares an entry with the low kBlockBits of the record
    // id, which limits its size.
    if (in_block > kMaxBlockUnits || occurrences > UINT32_MAX) return false;
  }
  word.occurrences = static_cast<uint32_t>(occurrences);
  word.record_count = static_cast<uint32_t>(list.postings.size());
  if (!list.postings.empty()) {
    word.lowest_record = list.postings.front().record;
    word.highest_record = list.postings.back().record;
  }
  return true;
}

// The stride is the size of the type deduced for `item`, so changing an argument's type changes
// the file format. memcpy lets the arrays lie at unaligned offsets.
template <typename Item>
void Store(PostingWriter& writer, uint64_t array, size_t index, Item item) {
  std::memcpy(&writer.bytes[static_cast<size_t>(array) + index * sizeof item], &item, sizeof item);
}

// Turns the list round, into the arrays that readers walk.
void ArrangePostings(PostingWriter& writer, const PostingList& list, const PostingLayout& layout) {
  writer.bytes.resize(static_cast<size_t>(layout.size));
  size_t blocks = 0;
  uint32_t base = 0;
  BlockStart block = {0, 0};
  BlockStart next = {0, 0};
  // Here `block` is where the present block starts and `next` is the running total. Suppose record
  // 5 with two occurrences and record 9 with one share a block: 9 comes first and gets the count
  // 1, then 5 gets 3.
  for (auto posting = list.postings.rbegin(); posting != list.postings.rend(); ++posting) {
    const auto [record, occurrences] = *posting;
    if (blocks == 0 || (record & ~kBlockMask) != base) {
      base = record & ~kBlockMask;
      block = next;
      Store(writer, layout.block_starts, blocks++, block);
    }
    const BlockStart own = next;
    next = {own.posting + 1, own.unit + occurrences};
    // Rewritten for each posting, so in the end the low bits hold the number of postings in the
    // block less one.
    Store(writer, 0, blocks - 1, base | (own.posting - block.posting));
    Store(writer, layout.entries, own.posting,
          (next.unit - block.unit) << kBlockBits | (record & kBlockMask));
    // Large counts are capped to fit a byte. The exact one is the difference between neighbouring
    // entries of a block.
    Store(writer, layout.frequencies, own.posting,
          static_cast<uint8_t>(std::min<uint32_t>(occurrences, YKS_FREQUENCY_MANY)));
    if (!writer.weight_bytes.empty()) {
      Store(writer, layout.weight_bytes, own.posting, writer.weight_bytes[record]);
    }
    // Units lie in rising record order, so this record's begin next.unit units before the end. For
    // record 5 above that is 3 from the end, and 2 are copied. Within a record they keep their
    // order.
    std::copy_n(list.units.data() + list.units.size() - next.unit * writer.unit_size,
                occurrences * writer.unit_size,
                writer.bytes.data() + layout.units + own.unit * writer.unit_size);
  }
}

// Summarize comes first because the layout is computed from its counts. A list moved in is freed
// on return.
bool WritePostings(PostingWriter& writer, PostingList list, StoredWord& word) {
  if (!Summarize(list, word)) return Refuse("a word occurs more often than an index can hold");
  ArrangePostings(writer, list,
                  LayOutPostings(word, !writer.weight_bytes.empty(), writer.unit_size));
  word.postings = WriteArray(writer.file, writer.bytes).offset;
  return true;
}

// Null stands for plain byte order, as string words need.
YKF_KeyCompare KeyOrder(uint8_t key_type) {
  switch (key_type) {
    case YKS_KEY_FLOAT:
      return FloatKeyCompare;
    case YKS_KEY_DOUBLE:
      return DoubleKeyCompare;
    case YKS_KEY_INT32:
      return Int32KeyCompare;
    case YKS_KEY_LARGE:
      return LargeKeyCompare;
    case YKS_KEY_BCD32:
      return BCD32KeyCompare;
    case YKS_KEY_DATE:
      return DateKeyCompare;
    default:
      return nullptr;
  }
}

std::vector<WordEntry*> SortWords(const Column& column, IndexBuilder& builder) {
  std::vector<WordEntry*> sorted;
  sorted.reserve(builder.words.entries.size());
  for (WordEntry& entry : builder.words.entries) sorted.push_back(&entry);
  const YKF_KeyCompare order = KeyOrder(column.key_type);
  std::sort(sorted.begin(), sorted.end(), [=](const WordEntry* a, const WordEntry* b) {
    return order != nullptr ? order(a->text.data(), b->text.data()) < 0 : a->text < b->text;
  });
  return sorted;
}

std::string KeyWord(const Column& column, const std::string& key) {
  char buffer[YKS_VALUE_TEXT_SIZE];
  const std::string_view printed = PrintKey(column, key.data(), buffer);
  if (printed.size() <= kMaxStringWord) return std::string(printed);
  // The largest and the smallest doubles are too long to be words without an exponent.
  const Decimal number = *ParseDecimal(printed);
  // Digits 15 with exponent 300 give "0.15e300", which is 1.5 times ten to the power 299.
  return (number.is_negative ? "-0." : "0.") + std::string(number.digits, number.digit_count) +
         'e' + std::to_string(number.exponent);
}

}  // namespace

// Only the last posting is compared, so records must come in rising order: 3, 3, 7 gives two
// postings, with 2 and 1 occurrences. A unit must have the size that WriteIndex uses for its list,
// because units are found by count times size.
void AddOccurrence(PostingList& list, uint32_t record, std::string_view unit) {
  if (list.postings.empty() || list.postings.back().record != record) {
    list.postings.push_back({record, 0});
  }
  ++list.postings.back().occurrences;
  list.units += unit;
}

bool WriteIndex(SealedWriter& writer, const Column& column, IndexBuilder& builder,
                StoredColumn& stored) {
  PostingWriter word_writer = {writer, LayOutUnit(column.dict.unit_kind).size, {}};
  if (column.has_weight_bytes) word_writer.weight_bytes = builder.weight_bytes;
  std::vector<StoredWord> words;
  std::string texts;
  for (WordEntry* entry : SortWords(column, builder)) {
    // Offsets into the texts have 32 bits, so room for one more word is checked before it is
    // added.
    if (texts.size() > UINT32_MAX - YKS_WORD_SIZE) return Refuse("an index has too many words");
    StoredWord& word = words.emplace_back();
    word.text = static_cast<uint32_t>(texts.size());
    texts += column.key_type == YKS_KEY_STRING ? entry->text : KeyWord(column, entry->text);
    texts += '\0';
    if (!WritePostings(word_writer, std::move(entry->value), word)) return false;
  }

  PostingWriter limit_writer = {writer, sizeof(LimitUnit), {}};
  std::vector<StoredWord> limit_words;
  // Limits are not sorted, and an empty list still gets its item, so positions stay as
  // StartDatabase laid them out.
  for (PostingList& list : builder.limits) {
    if (!WritePostings(limit_writer, std::move(list), limit_words.emplace_back())) return false;
  }

  stored.words = WriteArray(writer, words);
  stored.word_texts = WriteArray(writer, texts);
  stored.limit_words = WriteArray(writer, limit_words);
  stored.weight_bytes = WriteArray(writer, builder.weight_bytes);
  // Frees the memory of this column before the next one is written.
  builder = {};
  return true;
}

}  // namespace kernel
