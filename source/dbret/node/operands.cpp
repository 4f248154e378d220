/*
 * Carries an operator node from its preparation through stepping to the check of a record.
 * OperatorInit fits the node to its column, hands weight and restrictions down, prepares the
 * operands and prunes them; OperatorStateMake has to come after that, because its numbers index
 * `children`. While the node steps, the heap tells which operands stand on a record, and `present`
 * keeps their numbers for the record in `gathered`. A Check then narrows that same list to the
 * operands that confirm, and OperatorAccept makes the node's hits from theirs or from its meeting.
 */
#include "node/operands.h"

#include "compile/prepare.h"
#include "node/node_inits.h"
#include "node/restrictions.h"

namespace kvo {
namespace {

using Type = QueryNodeType;

// A positional node that is ranked by its hits keeps its weight. In the query's own column a
// weight of 0 is merely one that was not given.
bool HandsWeightDown(const QueryNode& node) {
  const RootQueryContext& root = *node.eval.root;
  if (node.eval.column == nullptr) return false;
  if (node.eval.is_positional && root.search.plan.request.ranking_mode == YKS_RANK_HIT_WEIGHTED) {
    return false;
  }
  return node.parsed.weight != 0 || node.eval.column->dict.id != root.default_column;
}

void HandWeightDown(QueryNode& node) {
  if (!HandsWeightDown(node)) return;
  // The other operands of a NOT only exclude records and give it no hits, so the first alone
  // inherits.
  const size_t heirs = node.eval.type == Type::kNot ? 1 : node.children.size();
  for (QueryNode* operand : std::span(node.children).first(heirs)) {
    // An operand without a weight counts as 1: under a node of weight 5, operands of 3 and 0 get
    // 15 and 5. Two 32-bit factors cannot overflow the 64-bit product, which is then capped to fit
    // the field.
    const uint64_t weight = uint64_t{std::max(operand->parsed.weight, 1u)} * node.parsed.weight;
    operand->parsed.weight = static_cast<uint32_t>(std::min<uint64_t>(weight, UINT32_MAX));
  }
  // The operands carry the weight from here on; left in place, it would count twice.
  node.parsed.weight = 1;
}

// Has to run before the operands are prepared, since the unit check sets `is_positional`, which
// decides what is handed down to them. It may also leave the node `is_empty`, which is no failure.
bool FitToColumn(QueryNode& node) {
  if (node.eval.column != nullptr) {
    const tagYKS_INDEXDesc* index = ColumnIndexOpen(*node.eval.root, *node.eval.column);
    if (index != nullptr && !NodePosUnitCheck(node, index->unit_kind)) return false;
  }
  NodeIndexModeSet(node);
  return true;
}

// A NOT yields only records of its first operand, so the others cannot move its bounds. An OR or
// XOR may yield a record of any operand and spans them all: 10 to 50 and 30 to 90 give 10 to 90.
void TakeOperandBounds(QueryNode& node) {
  if (node.eval.type == Type::kNot) {
    NodeDocBoundsMerge(*node.children.front(), node);
  } else if (node.eval.type == Type::kOr || node.eval.type == Type::kXor) {
    RecordBounds& bounds = node.eval.bounds = node.children.front()->eval.bounds;
    for (const QueryNode* operand : node.children) {
      bounds.high = std::max(bounds.high, operand->eval.bounds.high);
      bounds.low = std::min(bounds.low, operand->eval.bounds.low);
    }
  } else {
    for (const QueryNode* operand : node.children) NodeDocBoundsMerge(*operand, node);
  }
}

// The operands on `record` are the top of the heap and those below it on the same record: a
// subtree at the root. Its places are listed breadth first, then replaced by their numbers; a
// heap of a few is simply read through.
void GatherTop(const NodeHeap& heap, RecordId record, std::vector<uint32_t>& present) {
  constexpr size_t kFewOperands = 4;
  const std::vector<StandingNode>& items = heap.items;
  // A top above `record` also ends here, so the heap must first have been moved to `record` or
  // below.
  if (items.empty() || items.front().record != record) return;
  if (items.size() <= kFewOperands) {
    for (const StandingNode& item : items) {
      if (item.record == record) present.push_back(item.number);
    }
    return;
  }
  present.push_back(0);
  // `present` is both queue and result and grows during the loop, hence the index. With records 9,
  // 9, 7, 9, 5 and `record` 9, place 0 adds 1, place 1 adds 3, and the 7 ends its branch, as
  // nothing below it can be higher.
  for (size_t i = 0; i < present.size(); ++i) {
    const size_t first_child = 2 * size_t{present[i]} + 1;
    const size_t end = std::min(first_child + 2, items.size());
    for (size_t child = first_child; child < end; ++child) {
      if (items[child].record == record) present.push_back(static_cast<uint32_t>(child));
    }
  }
  for (uint32_t& place : present) place = items[place].number;
}

// Few operands stand on most records: for them a plain insertion is quicker than a general sort.
void SortNumbers(std::vector<uint32_t>& numbers) {
  constexpr size_t kFewOperands = 8;
  if (numbers.size() > kFewOperands) {
    std::sort(numbers.begin(), numbers.end());
    return;
  }
  for (size_t i = 1; i < numbers.size(); ++i) {
    const uint32_t number = numbers[i];
    size_t at = i;
    for (; at > 0 && numbers[at - 1] > number; --at) numbers[at] = numbers[at - 1];
    numbers[at] = number;
  }
}

}  // namespace

bool OperandsPrepare(QueryNode& node, const OperandReview& review) {
  HandWeightDown(node);
  // The words of a LIKE have their restrictions from the start.
  const bool hands_down = node.eval.is_positional && node.eval.type != Type::kLike;
  bool all_take_over = hands_down;
  // A review can settle the node, and the operands after that one are then not prepared at all.
  for (size_t number = 0; number < node.children.size() && !IsSettled(node); ++number) {
    QueryNode& operand = *node.children[number];
    // The merge comes before the operand's own preparation, which fits its restrictions to the
    // index. It is tried on each operand reached, even after one has declined; the node then keeps
    // its restrictions and enforces them itself.
    if (hands_down && !NodePosRestrictMerge(operand, node)) all_take_over = false;
    if (!QueryNodePrepare(operand) || (review && !review(number))) return false;
  }
  if (all_take_over) NodePosRestrictRelease(node);
  return true;
}

bool OperatorInit(QueryNode& node, QueryNodeType type, const char* name,
                  const OperandReview& review) {
  const size_t least_operands = type == Type::kNot || type == Type::kXor ? 2 : 1;
  if (node.children.size() < least_operands) return Fail(ErrorCode::kInternal, name);
  // The type is set first because the steps below choose by it.
  node.eval.type = type;
  node.eval.current = kBeforeFirstRecord;
  node.eval.estimate = kUnlimited;
  if (!FitToColumn(node) || !OperandsPrepare(node, review)) return false;
  if (!IsSettled(node) && !NodeChildrenPrune(node)) return false;
  if (!IsSettled(node) && !OperatorNodeInit(node)) return false;
  // The unit check may have set no more than the flag.
  if (node.eval.is_empty) NodeMakeEmpty(node);
  if (IsSettled(node)) return true;
  TakeOperandBounds(node);
  NodeTableRegister(node);
  return true;
}

void QueryNodeMark(QueryNode& node, bool EvaluationPart::*mark) {
  // A marked node is taken to have its whole subtree marked, so a child attached later is not
  // reached by marking the parent again.
  if (node.eval.*mark) return;
  node.eval.*mark = true;
  for (QueryNode* child : node.children) QueryNodeMark(*child, mark);
  for (QueryNode* side : {node.left, node.right}) {
    if (side != nullptr) QueryNodeMark(*side, mark);
  }
}

void OperatorStateMake(QueryNode& node, uint32_t first) {
  NodeHeap& heap = node.state.Emplace<OperatorState>().heap;
  for (uint32_t number = first; number < node.children.size(); ++number) {
    heap.Push({.number = number, .node = node.children[number]});
  }
}

// The operand keeps its place in `children`, so the numbers of the others stay valid. It is
// released first, while the heap still holds its pointer.
void OperandRetire(NodeHeap& heap) {
  QueryNodeFree(*heap.items.front().node);
  heap.Pop();
}

// Asking again for the same record returns the list as Check has narrowed it; a caller that needs
// it whole resets `gathered` first, as NOT does. Heap order says nothing of operand order, hence
// the sort.
std::vector<uint32_t>& OperandsGather(OperatorState& state, RecordId record) {
  if (state.gathered != record) {
    state.gathered = record;
    state.present.clear();
    GatherTop(state.heap, record, state.present);
    SortNumbers(state.present);
  }
  return state.present;
}

size_t OperandsCertain(const QueryNode& node, OperatorState& state, RecordId record) {
  size_t count = 0;
  for (const uint32_t number : OperandsGather(state, record)) {
    count += !node.children[number]->eval.needs_check;
  }
  return count;
}

bool HasAllRecordsOperand(const QueryNode& node, const OperatorState& state) {
  return std::any_of(state.present.begin(), state.present.end(),
                     [&](uint32_t number) { return node.children[number]->eval.is_all_records; });
}

void OperandsConfirm(QueryNode& node, OperatorState& state, bool want_hits, bool in_position) {
  std::erase_if(state.present, [&](uint32_t number) {
    return !OperandConfirm(node, *node.children[number], want_hits, in_position);
  });
  // Opened only now, so that refused operands take no part in the meeting.
  if (node.eval.is_positional) MeetingOpen(state.meeting, node, state.present);
}

bool AnyOperandConfirms(QueryNode& node, OperatorState& state, bool want_hits, bool in_position) {
  OperandsGather(state, node.eval.current);
  OperandsConfirm(node, state, want_hits, in_position);
  if (state.present.empty()) return false;
  if (node.eval.is_positional) MeetingTakeRest(state.meeting);
  return true;
}

// The record stamped here is what OperandHits compares, so a list left from an earlier record is
// ignored by the parent.
std::vector<NodeHit>& NodeHitsRenew(QueryNode& node) {
  NodeHitList& list = *node.eval.hits;
  list.record = node.eval.current;
  list.is_valid = true;
  list.hits.clear();
  return list.hits;
}

bool OperatorAccept(QueryNode& node, OperatorState& state, std::span<const uint32_t> numbers,
                    bool want_hits, bool in_position) {
  if (node.eval.index_mode != IndexMode::kPositional) return true;
  if (node.eval.is_positional) {
    // When one place is enough, the node's hit list is left as it was.
    if (!OnePlaceSuffices(node, want_hits, in_position)) {
      MeetingClose(state.meeting, node, in_position);
    }
  } else if (want_hits || in_position) {
    RootQueryContext& root = *node.eval.root;
    for (const uint32_t number : numbers) {
      NodeHitList* list = OperandHits(node, *node.children[number]);
      if (list != nullptr) HitHeapPush(root.workspace, *list);
    }
    HitsMerge(root, NodeHitsRenew(node), OverlapsFor(in_position));
  }
  return true;
}

}  // namespace kvo
