// What all operators do with their operands: prepare them, move them and have them checked.
#pragma once

#include <algorithm>
#include <functional>
#include <span>
#include <vector>

#include "node/hit_merge.h"
#include "node/meeting.h"
#include "node/term_node.h"

namespace kvo {

struct OperatorState {
  NodeHeap heap;
  std::vector<uint32_t> present;  // the operands on `gathered`, less those that Check has refused
  RecordId gathered = kNoRecord;
  uint32_t steps = 0;
  Meeting meeting;
};

// ---- Preparing ----

// Hears of each operand as soon as it is prepared, and answers false on a failure. It may turn the
// node into a record-id set, which ends the loop.
using OperandReview = std::function<bool(size_t number)>;

// Hands the node's weight and restrictions down to its operands and prepares them in order.
bool OperandsPrepare(QueryNode& node, const OperandReview& review = {});

// The init of AND, OR, NOT and XOR, which a malformed node fails with `name` as the prompt. It
// leaves the node with a row and without unusable operands, unless it is no operator any more.
bool OperatorInit(QueryNode& node, QueryNodeType type, const char* name,
                  const OperandReview& review = {});

inline bool IsSettled(const QueryNode& node) {
  return node.eval.type == QueryNodeType::kDocRange || node.eval.is_empty;
}

inline bool MatchesNothing(const QueryNode& node) {
  return !node.eval.is_dropped && (node.eval.is_empty || node.eval.current == kNoRecord);
}

// Sets a mark, such as `is_cut`, throughout a subtree.
void QueryNodeMark(QueryNode& node, bool EvaluationPart::*mark);

// ---- Moving ----

// Gives the node a state whose heap holds its operands from number `first` on.
void OperatorStateMake(QueryNode& node, uint32_t first = 0);

// An operator's Seek and Next around `kFind`, which answers its highest record at or below a target
// that lies below its current one.
template <RecordId (*kFind)(QueryNode&, RecordId, bool&)>
RecordId OperatorSeek(QueryNode& node, RecordId target, bool& ok) {
  target = std::min(target, kBeforeFirstRecord - 1);
  if (node.eval.current <= target) return node.eval.current;
  const RecordId found = kFind(node, target, ok);
  return node.eval.current = ok ? found : kNoRecord;
}

template <RecordId (*kFind)(QueryNode&, RecordId, bool&)>
RecordId OperatorNext(QueryNode& node, bool& ok) {
  if (node.eval.current == kNoRecord) return kNoRecord;
  return OperatorSeek<kFind>(node, node.eval.current - 1, ok);
}

// The first operand proposes a record at or below `target`, and the others confirm it or push it
// lower. Leaves the outcome in `target`, and answers whether they all stand on it.
inline bool OperandsAgree(std::span<QueryNode* const> operands, RecordId& target, bool& ok) {
  const RecordId candidate = target = OperandSeek(*operands.front(), target, ok);
  if (candidate == kNoRecord) return false;
  for (size_t agreed = 1; agreed < operands.size() && target == candidate; ++agreed) {
    target = OperandSeek(*operands[agreed], candidate, ok);
  }
  return target == candidate;
}

// Takes the top operand, which has no more records, out of the heap and releases it.
void OperandRetire(NodeHeap& heap);

// Moves the heap's operands to or below `target` and answers the highest record among them.
inline RecordId OperandsSeek(NodeHeap& heap, RecordId target, bool& ok) {
  while (!heap.items.empty()) {
    StandingNode& top = heap.items.front();
    if (top.record <= target) return top.record;
    top.record = OperandSeek(*top.node, target, ok);
    if (top.record != kNoRecord) {
      heap.SiftDown();
    } else if (ok) {
      OperandRetire(heap);
    } else {
      break;
    }
  }
  return kNoRecord;
}

// Makes `present` the heap's operands that stand on `record`, in order, unless it is that already.
std::vector<uint32_t>& OperandsGather(OperatorState& state, RecordId record);

// How many of the heap's operands have `record` and need no Check for it.
size_t OperandsCertain(const QueryNode& node, OperatorState& state, RecordId record);

// For each turn of a loop that may yield nothing for long: false, having failed the node, when the
// search must stop.
inline bool NodeMayGoOn(QueryNode& node, uint32_t& steps, bool& ok) {
  constexpr uint32_t kStepsBetweenPolls = 1 << 14;
  if (++steps % kStepsBetweenPolls == 0 && QueryCheckInterrupt(node.eval.root->search)) {
    NodeFail(node, ok);
  }
  return ok;
}

// ---- Checking ----

// Checks an operand as far as the node and the arguments of the node's own Check call for.
inline bool OperandConfirm(const QueryNode& node, QueryNode& operand, bool want_hits,
                           bool in_position) {
  if (node.eval.is_positional || in_position) return NodeCheck(operand, true, true);
  return (!want_hits && !operand.eval.needs_check) || NodeCheck(operand, want_hits, false);
}

// Removes from `present` the operands that fail that. A positional node's meeting is then open.
void OperandsConfirm(QueryNode& node, OperatorState& state, bool want_hits, bool in_position);

// For an operator that any one operand satisfies: gathers and confirms the operands on the node's
// current record, and false when none is left. A positional node's meeting then takes all their
// hits.
bool AnyOperandConfirms(QueryNode& node, OperatorState& state, bool want_hits, bool in_position);

// Whether one of the operands present is every record, and so is everywhere in it.
bool HasAllRecordsOperand(const QueryNode& node, const OperatorState& state);

// The hits that a confirmed operand has in the node's column, or null when there are none.
inline NodeHitList* OperandHits(const QueryNode& node, const QueryNode& operand) {
  NodeHitList* list = operand.eval.hits;
  const bool has_hits = list != nullptr && list->is_valid && list->record == node.eval.current &&
                        !list->hits.empty() && operand.eval.column == node.eval.column;
  return has_hits ? list : nullptr;
}

inline Overlaps OverlapsFor(bool in_position) {
  return in_position ? Overlaps::kKeep : Overlaps::kAbsorb;
}

// Whether a positional node's Check may stop at the first place where it matches.
inline bool OnePlaceSuffices(const QueryNode& node, bool want_hits, bool in_position) {
  return !want_hits && !in_position && node.eval.root->search.plan.harvest == Harvest::kIds;
}

// Empties the node's list for the hits of its current record.
std::vector<NodeHit>& NodeHitsRenew(QueryNode& node);

// Ends a Check that has passed. As far as hits are wanted, the node's are all that the operands in
// `numbers` have, or for a positional node what its meeting has taken.
bool OperatorAccept(QueryNode& node, OperatorState& state, std::span<const uint32_t> numbers,
                    bool want_hits, bool in_position);

}  // namespace kvo
