// Settles how much of its words a LIKE asks for, and how close together.
#include "compile/prepare.h"
#include "node/like_node.h"
#include "node/node_types.h"

namespace kvo {
namespace {

constexpr uint32_t kAll = 100;
constexpr uint32_t kLowestPercentage = 20;  // a smaller number counts words

// What the request or the node's second argument asks for.
struct Demand {
  // May come out as 0 or above the number of words there are; ThresholdOf clamps it.
  uint32_t words = 0;
  uint32_t percentage = 0;  // of the characters
  bool is_loose = false;    // a strict node asks for every word instead
};

uint32_t WordsForPercentage(uint32_t percentage, uint32_t words) {
  // Rounds up, so part of a word asks for the whole one: 50 percent of 5 words is (250 + 99) / 100
  // = 3. The product is taken in 64 bits because it can overflow 32.
  return static_cast<uint32_t>((uint64_t{percentage} * words + kAll - 1) / kAll);
}

Demand DemandOf(const QueryNode& node, uint32_t words) {
  // A percentage in the request goes before the node's own argument. It is capped at 100, and 0
  // means that the request sets none.
  if (const uint32_t asked = std::min(node.eval.root->like.percentage, kAll); asked != 0) {
    return {WordsForPercentage(asked, words), asked, true};
  }
  const LikeModifier modifier = LikeModifierOf(node);
  // Three characters or more, as in 100, ask for every word without being parsed.
  if (modifier.number.size() > 2) return {words, kAll};
  const uint32_t number = WholeNumber(modifier.number).value_or(0);
  if (number >= kLowestPercentage) return {WordsForPercentage(number, words), number};
  // Below 20 the number counts words and asks for no share of the characters. With no argument, or
  // with a leading zero as in 05, the demand is loose, and ThresholdOf raises it to the full count
  // on a strict node.
  return {number, 0, !modifier.is_given || modifier.number.starts_with('0')};
}

LikeShare ThresholdOf(const QueryNode& node, const LikeShare& total) {
  const Demand demand = DemandOf(node, total.words);
  const uint32_t words = demand.is_loose && IsStrictLike(node) ? total.words : demand.words;
  // A demand of 0 words becomes 1, and one of 7 among 4 words becomes 4. The clamp needs
  // `total.words` to be at least 1. Characters round to the nearest: 50 percent of 7 is (350 + 50)
  // / 100 = 4.
  return {
      std::clamp(words, 1u, total.words),
      static_cast<uint32_t>((uint64_t{total.characters} * demand.percentage + kAll / 2) / kAll)};
}

// The words test the numbers of SEG and SEN themselves. What is left for the node is the unit that
// they must share: in round brackets any that is named, in square ones only a bare one.
void LikeSettleFlags(QueryNode& node, uint32_t threshold) {
  Restrictions& asked = node.restrictions;
  const bool is_strict = IsStrictLike(node);
  const auto shared = [&](const Restriction& unit) {
    return Restriction{.is_set = unit.is_set && (is_strict || unit.relation == Relation::kNone)};
  };
  asked.segment = shared(asked.segment);
  // This reads `position_on_operand`, so it has to come before the line that clears the flag.
  asked.sentence = !is_strict && asked.position_on_operand ? Restriction{} : shared(asked.sentence);
  if (node.eval.root->like.percentage > kAll) asked.sentence.is_set = true;
  if (!asked.sentence.is_set) asked.position = {};
  asked.position_on_operand = asked.skips_title = false;
  // With a threshold of one word no second operand has to be near, so there is no unit to share.
  node.eval.is_positional = threshold > 1 && node.eval.index_mode == IndexMode::kPositional &&
                            (asked.segment.is_set || asked.sentence.is_set || asked.span.is_set ||
                             node.eval.attributes != nullptr);
}

// How the prepared operands turned out.
struct Muster {
  std::vector<LikeShare> usable;
  LikeShare frequent;  // taken for found
  LikeShare wordless;  // never found, but not held against a record
  LikeShare empty;
  uint32_t nested_characters = 0;
};

// Entry for entry, `shares` belongs to `node.children`, so this has to run while both still have
// the same order and length.
Muster MusterOperands(QueryNode& node, const std::vector<LikeShare>& shares) {
  Muster muster;
  for (size_t number = 0; number < shares.size(); ++number) {
    QueryNode& operand = *node.children[number];
    // Tested first, so that an operand without words counts as wordless even if it is already
    // dropped. Counted as frequent, it would lower the threshold as if it had been found.
    if (operand.eval.has_no_words) {
      operand.eval.is_dropped = true;
      muster.wordless.Add(shares[number]);
    } else if (operand.eval.is_dropped) {
      muster.frequent.Add(shares[number]);
    } else if (MatchesNothing(operand)) {
      muster.empty.Add(shares[number]);
    } else {
      muster.usable.push_back(shares[number]);
    }
    if (operand.eval.type == QueryNodeType::kLike && operand.state) {
      LikeState& nested = operand.state.As<LikeState>();
      muster.nested_characters += nested.character_total;
      // A nested LIKE stops adapting and leaves the count in the root, since the outer node now
      // speaks for its characters. The exchange yields 1 or 0, so a node that did not adapt takes
      // nothing off.
      node.eval.root->like.node_count -= std::exchange(nested.adapts, false);
    }
  }
  return muster;
}

// Stops at 0 where a plain unsigned subtraction would wrap around.
uint32_t Less(uint32_t value, uint32_t taken) { return value - std::min(value, taken); }

// Frequent words count as found and lower the threshold; wordless ones merely shrink the text.
// With 6 words, a threshold of 4 and one word each frequent, wordless and empty, `text_words` is
// 4, `word_total` 3 and the threshold 3. The clamp needs `word_total` to be at least 1.
void MakeState(QueryNode& node, Muster muster, const LikeShare& total, const LikeShare& threshold) {
  LikeState& state = node.state.Emplace<LikeState>();
  state.shares = std::move(muster.usable);
  state.text_words = total.words - muster.frequent.words - muster.wordless.words;
  state.word_total = state.text_words - muster.empty.words;
  state.character_total = total.characters + muster.nested_characters;
  state.threshold = {
      std::clamp(Less(threshold.words, muster.frequent.words), 1u, state.word_total),
      Less(threshold.characters, muster.frequent.characters + muster.wordless.characters)};
  state.adapts = !node.eval.is_excluded;

  LikeExchange& like = node.eval.root->like;
  like.character_total = std::max(like.character_total, state.character_total);
  like.node_count += state.adapts;
}

}  // namespace

LikeModifier LikeModifierOf(const QueryNode& node) {
  const std::string_view text = node.parsed.argument.text;
  const bool has_letter = StartsWithIgnoringCase(text, "W");
  return {!text.empty(), has_letter, text.substr(has_letter)};
}

bool LikeNodeOpen(QueryNode& node, const std::vector<LikeShare>& shares, bool is_text) {
  node.eval.type = QueryNodeType::kLike;
  node.eval.current = kBeforeFirstRecord;
  node.eval.estimate = kUnlimited;
  NodeIndexModeSet(node);
  LikeShare total;
  for (const LikeShare& share : shares) total.Add(share);
  const LikeShare threshold = ThresholdOf(node, {total.words, is_text ? total.characters : 0});
  LikeSettleFlags(node, threshold.words);
  if (!OperandsPrepare(node)) return false;

  Muster muster = MusterOperands(node, shares);
  // Words that match nothing can never be found. Of 5 words with 2 empty at most 3 can turn up, so
  // a threshold of 4 gives 4 + 2 > 5 and the node is empty, which is a success and no error.
  if (node.eval.is_empty || threshold.words + muster.empty.words > total.words) {
    NodeMakeEmpty(node);
    return true;
  }
  if (!NodeChildrenPrune(node)) return false;
  if (IsSettled(node)) return true;

  node.eval.needs_check = node.eval.is_positional;
  // One operand whose current record is still unconfirmed makes this node's record unconfirmed
  // too.
  for (const QueryNode* operand : node.children) node.eval.needs_check |= operand->eval.needs_check;
  NodeTableRegister(node);
  MakeState(node, std::move(muster), total, threshold);
  LikeHeapBuild(node);
  return true;
}

bool LikeSetThreshold(QueryNode& node) {
  // Without operands the total would be 0 words, and the clamp in ThresholdOf would have its lower
  // bound above its upper one.
  if (node.children.empty()) return Fail(ErrorCode::kInternal, "LikeSetThreshold");
  std::vector<LikeShare> shares;
  for (const QueryNode* operand : node.children) shares.push_back({1, operand->eval.unit_length});
  return LikeNodeOpen(node, shares, false);
}

}  // namespace kvo
