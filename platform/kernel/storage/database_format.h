// What the files of a database hold. Both are sealed files.
//
// The root of the data file is one StoredColumn for each column, and one more, whose weight bytes
// are those of each record's texts together. The root of the state file is one RecordState for each
// record; a database whose records are all readable has none. An array with an item for each record
// has one for the unused id 0 too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvokernel.h"
#include "storage/sealed_file.h"

namespace kernel {

enum class RecordState : uint8_t { kReadable, kDeleted, kLocked, kWithheld, kPending };

// The error with which reading a record fails, by its state.
inline constexpr int32_t kStateErrors[] = {0, YKE_NO_VALUE, YKE_RECORD_LOCKED, YKE_RECORD_WITHHELD,
                                           YKE_RECORD_PENDING};

// Values are kept column by column, so that reading one column touches no other.
struct StoredColumn {
  // Numbers and dates: each record's key. Other columns: the values, one after the other.
  Extent values;
  // Where each value begins among them (uint64_t), and where the last one ends. An empty value is
  // no value. A string column holds each distinct value once; the others hold one for each record.
  Extent value_starts;
  Extent codes;         // strings: the number of each record's value, in 1, 2 or 4 bytes
  Extent documents;     // documents: a StoredDocument for each record
  Extent weight_bytes;  // indexed texts and documents: one for each record

  Extent words;        // a StoredWord for each index word, in index order
  Extent word_texts;   // the words, each ended by a zero
  Extent limit_words;  // limit objects: a StoredWord without a text for each attribute
};
static_assert(sizeof(StoredColumn) == 128);

struct StoredDocument {
  uint16_t format;
  uint8_t is_beside;
  uint8_t is_external;
};
static_assert(sizeof(StoredDocument) == 4);

struct StoredWord {
  uint64_t postings;  // the offset in the file of what PostingLayout describes
  uint32_t text;      // its offset among the word texts
  uint32_t occurrences;
  uint32_t record_count;
  uint32_t block_count;
  uint32_t highest_record;
  uint32_t lowest_record;
};
static_assert(sizeof(StoredWord) == 32);

// A block holds the postings whose record ids differ only in their low byte. That byte is the low
// one of a posting's entry, whose other bits count the block's units up to and including its own.
inline constexpr uint32_t kBlockBits = 8;
inline constexpr uint32_t kBlockMask = (1u << kBlockBits) - 1;
inline constexpr uint32_t kMaxBlockUnits = UINT32_MAX >> kBlockBits;

// How many of the word's postings and units come before a block.
struct BlockStart {
  uint32_t posting;
  uint32_t unit;
};
static_assert(sizeof(BlockStart) == 8);

// Where the arrays of a word's postings lie, from the first: the block headers. All of them run
// from the highest record down, as a posting window shows them.
struct PostingLayout {
  uint64_t block_starts;
  uint64_t entries;
  uint64_t frequencies;
  uint64_t weight_bytes;
  uint64_t units;
  uint64_t size;
};

inline PostingLayout LayOutPostings(const StoredWord& word, bool has_weight_bytes,
                                    size_t unit_size) {
  const uint64_t blocks = word.block_count;
  const uint64_t postings = word.record_count;
  PostingLayout layout;
  layout.block_starts = blocks * sizeof(uint32_t);
  layout.entries = layout.block_starts + blocks * sizeof(BlockStart);
  layout.frequencies = layout.entries + postings * sizeof(uint32_t);
  layout.weight_bytes = layout.frequencies + postings;
  layout.units = layout.weight_bytes + (has_weight_bytes ? postings : 0);
  layout.size = layout.units + uint64_t{word.occurrences} * unit_size;
  return layout;
}

// What a position unit holds, in this order.
struct UnitLayout {
  bool has_segment = false;
  bool has_sentence = false;
  bool has_wide_position = false;  // of 32 bits
  bool has_attribute = false;
  size_t size = 0;  // 0: there is no such kind
};

constexpr UnitLayout LayOutUnit(uint8_t kind) {
  if (kind == 0 || kind == 9 || kind == 10 || kind > 12) return {};
  UnitLayout unit;
  unit.has_segment = kind >= 5 && kind <= 8;
  unit.has_sentence = kind == 3 || kind == 4 || kind == 7 || kind == 8;
  unit.has_wide_position = kind >= 11;
  unit.has_attribute = kind % 2 == 0;
  unit.size = sizeof(uint16_t) * (1u + unit.has_segment + unit.has_sentence) +
              sizeof(uint16_t) * unit.has_wide_position + sizeof(uint32_t) * unit.has_attribute;
  return unit;
}

// The unit of a limit object.
struct LimitUnit {
  uint32_t key;
  uint32_t value;
};
static_assert(sizeof(LimitUnit) == 8);

// Under YKS_LIMIT_VALUE an attribute word holds the attribute's number, from 1, above its value.
inline constexpr uint32_t kAttributeValueBits = 24;
inline constexpr uint32_t kMaxAttributeValue = (1u << kAttributeValueBits) - 1;

// The bytes that end a marked form. A marked string key stands between two of the first.
inline constexpr char kFirstMark = 1;
inline constexpr char kSecondMark = 2;

inline constexpr char kValueSeparator = '\r';  // between the values of a string column
inline constexpr size_t kMaxStringWord = 256;  // bytes of a string value that are indexed

}  // namespace kernel
