// AND: the records that all operands have.
#include "node/and_node.h"

#include <numeric>

#include "compile/prepare.h"
#include "node/node_types.h"
#include "node/restrictions.h"

namespace kvo {
namespace {

using Type = QueryNodeType;

// Terms come first, the rarest of them leading; then what has to work for each of its records.
uint64_t CostOf(const QueryNode& operand) {
  // A term ranks by its estimate, so one of 12 goes before one of 900, and a phrase, at 2^32,
  // comes after both.
  constexpr uint64_t kAboveAnyTerm = uint64_t{1} << 32;
  switch (operand.eval.type) {
    case Type::kTerm:
      return operand.eval.estimate;
    case Type::kPhrase:
      return kAboveAnyTerm;
    case Type::kLike:
      return kAboveAnyTerm + 1;
    case Type::kAnd:
      return kAboveAnyTerm + 2;
    default:
      return kAboveAnyTerm + 3;
  }
}

// An operand that has every record restricts nothing, but the last one to be left must stay.
void DropAllRecordOperands(QueryNode& node) {
  // Counts the operands still in use, so that of three that all have every record the first two
  // are dropped and the third stays.
  auto usable = std::count_if(node.children.begin(), node.children.end(),
                              [](const QueryNode* operand) { return !operand->eval.is_dropped; });
  for (QueryNode* operand : node.children) {
    if (operand->eval.is_all_records && !operand->eval.is_dropped && usable > 1) {
      operand->eval.is_dropped = true;
      --usable;
    }
  }
}

// Each operand's first step narrows the bounds for the next, before that one builds anything.
RecordId TakeFirstSteps(QueryNode& node, RecordId target, bool& ok) {
  // A reference into the node's own bounds, so what one operand's seek returns is already in place
  // when the bounds are merged into the next. If a target of 1000 gives 950 at the first operand,
  // the second is asked for 950. Once no record is left, the remaining operands are not asked at
  // all.
  RecordId& high = node.eval.bounds.high;
  high = std::min(high, target);
  for (size_t number = 0; number < node.children.size() && high != kNoRecord; ++number) {
    QueryNode& operand = *node.children[number];
    NodeDocBoundsMerge(node, operand, true);
    high = OperandSeek(operand, high, ok);
  }
  return high;
}

// The first call lets each operand take its first step before the loop looks for a record on which
// they all agree. kNoRecord is also the answer when NodeMayGoOn ends the search early.
RecordId AndNodeLeapSeek(QueryNode& node, RecordId target, bool& ok) {
  if (node.eval.current == kBeforeFirstRecord) target = TakeFirstSteps(node, target, ok);
  OperatorState& state = node.state.As<OperatorState>();
  while (target != kNoRecord && NodeMayGoOn(node, state.steps, ok)) {
    if (OperandsAgree(node.children, target, ok)) return target;
  }
  return kNoRecord;
}

}  // namespace

bool AndNodeInit(QueryNode& node, QueryNodeType type) {
  // The operands behind one without records are still prepared, since they may be in error.
  bool is_exhausted = false;
  // Runs for an operand by its number and remembers whether one up to there matches nothing. If
  // the second of three does, the third is marked as cut, and the node is made empty when the
  // third is reviewed. With an index word limit in the request, the node is made empty at once.
  const auto review = [&](size_t number) {
    const bool is_last = number + 1 == node.children.size();
    is_exhausted = is_exhausted || MatchesNothing(*node.children[number]);
    if (!is_exhausted) {
      // Waits for the last operand, because only then is it known which of them have every record.
      if (is_last) DropAllRecordOperands(node);
    } else if (is_last || node.eval.root->search.plan.request.index_word_limit != 0) {
      NodeMakeEmpty(node);
    } else {
      QueryNodeMark(*node.children[number + 1], &EvaluationPart::is_cut);
    }
    return true;
  };
  if (!OperatorInit(node, type, "YKF_and_Init", review)) return false;
  // A settled node needs neither an order nor a state to search with.
  if (IsSettled(node)) return true;
  if (type == Type::kAnd) {
    // The sort is stable, so operands of equal cost, such as two phrases, keep their order.
    std::stable_sort(
        node.children.begin(), node.children.end(),
        [](const QueryNode* a, const QueryNode* b) { return CostOf(*a) < CostOf(*b); });
  }
  node.state.Emplace<OperatorState>();
  return true;
}

bool YKF_and_Init(QueryNode& node) { return AndNodeInit(node, Type::kAnd); }

RecordId PosAndNodeNext(QueryNode& node, bool& ok) {
  return OperatorNext<AndNodeLeapSeek>(node, ok);
}

RecordId PosAndNodeSeek(QueryNode& node, RecordId target, bool& ok) {
  return OperatorSeek<AndNodeLeapSeek>(node, target, ok);
}

bool AndOperandsConfirm(QueryNode& node, bool want_hits, bool in_position) {
  for (QueryNode* operand : node.children) {
    if (!OperandConfirm(node, *operand, want_hits, in_position)) return false;
  }
  OperatorState& state = node.state.As<OperatorState>();
  // In an AND every operand is present in a record that passes, so the list 0, 1, 2 and so on is
  // filled once and serves for later records too.
  if (state.present.size() != node.children.size()) {
    state.present.resize(node.children.size());
    std::iota(state.present.begin(), state.present.end(), 0);
  }
  if (node.eval.is_positional) MeetingOpen(state.meeting, node, state.present);
  return state.present.size() == node.children.size();
}

bool AndNodeCheck(QueryNode& node, bool want_hits, bool in_position) {
  if (!AndOperandsConfirm(node, want_hits, in_position)) return false;
  OperatorState& state = node.state.As<OperatorState>();
  // Operands that must share a unit have to gather there in full, hence the number of children as
  // the count wanted. A single operand has nothing to meet and takes the other branch.
  if (AsksForUnit(node) && node.children.size() > 1) {
    if (!MeetingFindGatherings(state.meeting, node, static_cast<uint32_t>(node.children.size()),
                               OnePlaceSuffices(node, want_hits, in_position))) {
      return false;
    }
  } else if (node.eval.is_positional) {
    MeetingTakeRest(state.meeting);
  }
  return OperatorAccept(node, state, state.present, want_hits, in_position);
}

}  // namespace kvo
