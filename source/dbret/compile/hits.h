// Where in a record a node matches, and the table in which scoring finds every node's hits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/ids.h"

namespace kvo {

struct ColumnSlot;

// Units that the index does not keep are 0.
struct NodeHit {
  uint16_t segment = 0;  // 0 is the title
  uint16_t sentence = 0;
  int32_t position = 0;
  uint32_t attribute = 0;
  uint32_t length = 0;  // in positions
  uint32_t row = 0;     // of the term or phrase that it came from
};

// Where a hit starts, as one number that orders hits and to which positions can be added.
using Place = uint64_t;

inline Place PlaceOf(const NodeHit& hit) {
  constexpr uint32_t kSignBit = 0x80000000;
  return Place{hit.segment} << 48 | Place{hit.sentence} << 32 |
         (static_cast<uint32_t>(hit.position) ^ kSignBit);
}
inline Place EndOf(const NodeHit& hit) { return PlaceOf(hit) + hit.length; }

// A node's hits on one record, in ascending order of segment, sentence and position.
struct NodeHitList {
  RecordId record = kNoRecord;  // that everything here is about
  bool is_valid = false;        // Check has built `hits` for it
  // A term or record list knows these as soon as it stands on the record, unless only ids are
  // harvested; a phrase has its hits, and the weight byte of its words, by then.
  uint8_t weight_byte = 0;  // stands for the length of the record's text
  uint32_t frequency = 0;   // exact, before any restriction
  std::vector<NodeHit> hits;
  uint32_t cursor = 0;    // the hit that a merge has come to
  uint32_t absorbed = 0;  // of this row's hits, those that a merge found inside a longer one
};

// Words of classes below kDigit are single units, which say little by themselves.
enum class WordClass : uint8_t {
  kCharacter = 0,
  kIdeograph = 1,
  kDigit = 2,
  kNumber = 5,
  kWord = 6,
};

// One for each node that is evaluated. A row stays, and stays in place, for as long as the query,
// also when its node is gone: hits name rows.
struct NodeTableRow {
  enum class Kind : uint8_t { kOperator, kTerm, kPhrase };

  NodeHitList hits;
  Kind kind = Kind::kOperator;
  ColumnSlot* column = nullptr;
  std::string label;                        // a term's word, a phrase's words
  float weight = 0;                         // the node's; 0 in a column whose words don't count
  float factor = 0;                         // a term's weight with its rarity
  WordClass word_class = WordClass::kWord;  // a phrase's is its length, up to kWord
  bool is_excluded = false;
  std::vector<uint32_t> linked_rows;  // of a phrase's words
};

}  // namespace kvo
