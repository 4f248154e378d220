// LIKE: the records that hold enough of a number of words.
#pragma once

#include <string_view>
#include <vector>

#include "node/operands.h"

namespace kvo {

// What an operand is worth, or several together. A phrase counts for all of its words.
struct LikeShare {
  uint32_t words = 0;
  uint32_t characters = 0;

  void Add(const LikeShare& other) {
    words += other.words;
    characters += other.characters;
  }
};

struct LikeState {
  // The heap has the rarer operands, of which every match must have one. The others are held
  // back, the rarest first, and only asked about the records that the heap proposes.
  OperatorState operands;
  std::vector<uint32_t> held;
  LikeShare held_total;

  std::vector<LikeShare> shares;  // of each operand
  LikeShare threshold;            // what a record must have
  uint32_t word_total = 0;        // of the operands that have records
  uint32_t text_words = 0;        // of the text, without those that are ignored
  uint32_t character_total = 0;

  // While only the best records are wanted, the node asks for more as it has found enough.
  bool adapts = false;
  bool asks_for_sentence = false;
  uint32_t level = 0;            // words on the current record
  std::vector<uint32_t> counts;  // of the accepted records by level; the last: in one sentence
};

// The second argument of a LIKE: a number, perhaps after a W.
struct LikeModifier {
  bool is_given = false;
  bool skips_short_words = false;
  std::string_view number;
};

LikeModifier LikeModifierOf(const QueryNode& node);

// Round brackets make a LIKE strict: without a threshold it asks for every word.
inline bool IsStrictLike(const QueryNode& node) {
  return node.parsed.lower != Relation::kGreaterEqual;
}

// Ends the init of a node whose children are worth `shares`. Only the words of a text are also
// measured in characters.
bool LikeNodeOpen(QueryNode& node, const std::vector<LikeShare>& shares, bool is_text);

// Divides the operands that still have records between the heap and those held back.
void LikeHeapBuild(QueryNode& node);

}  // namespace kvo
