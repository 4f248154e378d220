// NOT: the records of the first operand that none of the others has. A positional one gives up a
// record only where another operand gets in the way of one of the first's hits, but then whole.
#include "compile/prepare.h"
#include "node/node_types.h"
#include "node/operands.h"

namespace kvo {
namespace {

constexpr uint32_t kFirstOperand[] = {0};

// Whether the node is every record, or what exclusions leave of that, and so has no hits.
bool StartsFromAllRecords(const QueryNode& node) {
  return node.eval.is_all_records ||
         (node.eval.type == QueryNodeType::kNot && StartsFromAllRecords(*node.children.front()));
}

void NotClearFlags(QueryNode& node) {
  node.restrictions = {};
  node.eval.attributes.reset();
}

bool ReviewFirstOperand(QueryNode& node) {
  const QueryNode& first = *node.children.front();
  if (first.eval.is_dropped) {
    if (!NodeMakeAllRecords(node)) return false;
    node.eval.is_dropped = true;
  } else if (MatchesNothing(first)) {
    NodeMakeEmpty(node);
  } else if (StartsFromAllRecords(first)) {
    NotClearFlags(node);
  }
  return true;
}

// Passes over the records that are excluded beyond doubt, and leaves the others to Check.
RecordId FindUnexcluded(QueryNode& node, RecordId target, bool& ok) {
  OperatorState& state = node.state.As<OperatorState>();
  while (NodeMayGoOn(node, state.steps, ok)) {
    const RecordId record = OperandSeek(*node.children.front(), target, ok);
    if (record == kNoRecord || OperandsSeek(state.heap, record, ok) != record) return record;
    if (node.eval.is_positional ||
        (node.eval.needs_check && OperandsCertain(node, state, record) == 0)) {
      return record;
    }
    target = record - 1;
  }
  return kNoRecord;
}

// Whether no other party gets in the way of the first, whose hits it takes.
bool NotCheckPositions(const QueryNode& node, OperatorState& state) {
  Meeting& meeting = state.meeting;
  const Party& first = meeting.parties.front();
  meeting.taken.assign(first.rest.begin(), first.rest.end());
  if (state.present.size() == 1) return true;
  if (!AsksForUnit(node) || first.is_placeless || HasAllRecordsOperand(node, state)) return false;
  while (MeetingNextUnit(meeting, 2)) {
    for (const Party& excluded : meeting.parties.subspan(1)) {
      if (PartiesClash(meeting, node, first, excluded)) return false;
    }
  }
  return true;
}

}  // namespace

bool YKF_not_Init(QueryNode& node) {
  for (size_t number = 1; number < node.children.size(); ++number) {
    QueryNodeMark(*node.children[number], &EvaluationPart::is_excluded);
  }
  const auto review = [&](size_t number) { return number != 0 || ReviewFirstOperand(node); };
  if (!OperatorInit(node, QueryNodeType::kNot, "YKF_not_Init", review)) return false;
  if (!IsSettled(node)) OperatorStateMake(node, 1);
  return true;
}

RecordId NotNodeNext(QueryNode& node, bool& ok) { return OperatorNext<FindUnexcluded>(node, ok); }

RecordId NotNodeSeek(QueryNode& node, RecordId target, bool& ok) {
  return OperatorSeek<FindUnexcluded>(node, target, ok);
}

bool NotNodeCheck(QueryNode& node, bool want_hits, bool in_position) {
  if (!OperandConfirm(node, *node.children.front(), want_hits, in_position)) return false;
  OperatorState& state = node.state.As<OperatorState>();
  state.gathered = kNoRecord;
  std::vector<uint32_t>& present = OperandsGather(state, node.eval.current);
  std::erase_if(present, [&](uint32_t number) {
    return !OperandConfirm(node, *node.children[number], false, false);
  });
  if (node.eval.is_positional) {
    present.insert(present.begin(), 0);
    MeetingOpen(state.meeting, node, present);
    if (present.empty() || present.front() != 0 || !NotCheckPositions(node, state)) return false;
  } else if (!present.empty()) {
    return false;
  }
  return OperatorAccept(node, state, kFirstOperand, want_hits, in_position);
}

}  // namespace kvo
