// Finds and checks the records of a LIKE, and raises its demands while only the best are wanted.
#include "node/like_node.h"

#include <numeric>

#include "node/node_types.h"

namespace kvo {
namespace {

constexpr uint32_t kComplete = 100;

LikeShare ShareOfPresent(const LikeState& state) {
  LikeShare found;
  for (const uint32_t number : state.operands.present) found.Add(state.shares[number]);
  return found;
}

bool Reaches(const LikeShare& found, const LikeShare& threshold) {
  return found.words >= threshold.words && found.characters >= threshold.characters;
}

// Whether the operands present are enough; if so they set the level.
bool HasEnough(QueryNode& node, LikeState& state) {
  const LikeShare found = ShareOfPresent(state);
  if (!Reaches(found, state.threshold)) return false;
  state.level = found.words;
  LikeExchange& like = node.eval.root->like;
  if (state.adapts && like.adaptive_limit != 0) {
    like.completeness = found.words >= state.text_words ? kComplete : 0;
  }
  return true;
}

// Adds the held operands that have `record` to those present, while they can still be enough.
bool GatherHeld(QueryNode& node, LikeState& state, RecordId record, bool& ok) {
  LikeShare possible = ShareOfPresent(state);
  possible.Add(state.held_total);
  std::vector<uint32_t>& present = state.operands.present;
  for (const uint32_t number : state.held) {
    if (!Reaches(possible, state.threshold)) return false;
    if (OperandSeek(*node.children[number], record, ok) == record) {
      present.push_back(number);
    } else {
      possible.words -= state.shares[number].words;
      possible.characters -= state.shares[number].characters;
    }
  }
  std::sort(present.begin(), present.end());
  return ok && HasEnough(node, state);
}

// Whether enough of the open meeting's parties come together as the node's restrictions ask.
bool LikeCheckPositions(QueryNode& node, LikeState& state, bool first_only) {
  Meeting& meeting = state.operands.meeting;
  for (size_t k = 0; k < meeting.parties.size(); ++k) {
    meeting.parties[k].words = state.shares[state.operands.present[k]].words;
  }
  return MeetingFindGatherings(meeting, node, state.threshold.words, first_only);
}

// The node's parents may not know that it needs a Check by now, so this is part of its step.
bool HasWordsInOneSentence(QueryNode& node, LikeState& state, RecordId record) {
  node.eval.current = record;
  OperatorState& operands = state.operands;
  std::erase_if(operands.present,
                [&](uint32_t number) { return !NodeCheck(*node.children[number], true, true); });
  MeetingOpen(operands.meeting, node, operands.present);
  return LikeCheckPositions(node, state, true);
}

// Counts the record that was accepted last. Once a level has enough records, only higher ones are
// of use; after every word, every word in one sentence; and after that, nothing.
void LikeHeapUpdate(QueryNode& node, LikeState& state) {
  LikeExchange& like = node.eval.root->like;
  state.counts.resize(state.word_total + 2);
  Restriction& sentence = node.restrictions.sentence;
  if (state.threshold.words < state.word_total) {
    if (++state.counts[state.level] <= like.adaptive_limit) return;
    state.threshold.words = std::min(state.level + 1, state.word_total);
    LikeHeapBuild(node);
  } else if (!sentence.is_set) {
    if (++state.counts[state.word_total] < like.adaptive_limit) return;
    sentence.is_set = true;
    state.asks_for_sentence = node.eval.index_mode == IndexMode::kPositional;
  } else if (++state.counts.back() == like.adaptive_limit) {
    ++like.saturated_count;
  }
}

RecordId FindWithEnough(QueryNode& node, RecordId target, bool& ok) {
  LikeState& state = node.state.As<LikeState>();
  const LikeExchange& like = node.eval.root->like;
  if (like.adaptive_limit != 0 && like.last_accepted == node.eval.current && state.adapts &&
      !like.stays_exact) {
    LikeHeapUpdate(node, state);
  }
  while (NodeMayGoOn(node, state.operands.steps, ok)) {
    const RecordId record = OperandsSeek(state.operands.heap, target, ok);
    if (record == kNoRecord) break;
    OperandsGather(state.operands, record);
    if (GatherHeld(node, state, record, ok) &&
        (!state.asks_for_sentence || HasWordsInOneSentence(node, state, record))) {
      return record;
    }
    target = record - 1;
  }
  return kNoRecord;
}

}  // namespace

void LikeHeapBuild(QueryNode& node) {
  LikeState& state = node.state.As<LikeState>();
  std::vector<uint32_t> commonest_first(node.children.size());
  std::iota(commonest_first.begin(), commonest_first.end(), 0);
  std::stable_sort(commonest_first.begin(), commonest_first.end(), [&](uint32_t a, uint32_t b) {
    return node.children[a]->eval.estimate > node.children[b]->eval.estimate;
  });

  state.operands.heap.items.clear();
  state.held.clear();
  state.held_total = {};
  for (const uint32_t number : commonest_first) {
    QueryNode& operand = *node.children[number];
    if (operand.eval.current == kNoRecord) continue;
    if (state.held_total.words + state.shares[number].words < state.threshold.words) {
      state.held.push_back(number);
      state.held_total.Add(state.shares[number]);
    } else {
      state.operands.heap.Push({operand.eval.current, number, &operand});
    }
  }
  std::reverse(state.held.begin(), state.held.end());
}

RecordId LikeNodeNext(QueryNode& node, bool& ok) { return OperatorNext<FindWithEnough>(node, ok); }

RecordId LikeNodeSeek(QueryNode& node, RecordId target, bool& ok) {
  return OperatorSeek<FindWithEnough>(node, target, ok);
}

bool LikeNodeCheck(QueryNode& node, bool want_hits, bool in_position) {
  LikeState& state = node.state.As<LikeState>();
  OperandsConfirm(node, state.operands, want_hits, in_position);
  if (!HasEnough(node, state)) return false;
  if (node.eval.is_positional &&
      !LikeCheckPositions(node, state, OnePlaceSuffices(node, want_hits, in_position))) {
    return false;
  }
  return OperatorAccept(node, state.operands, state.operands.present, want_hits, in_position);
}

}  // namespace kvo
