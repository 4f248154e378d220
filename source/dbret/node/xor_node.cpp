// XOR: the records that exactly one operand has. A positional one also keeps a record on which
// several operands stand, as long as no two of them get in each other's way.
#include "node/node_types.h"
#include "node/operands.h"

namespace kvo {
namespace {

bool TopIsShared(const NodeHeap& heap) {
  const std::vector<StandingNode>& items = heap.items;
  return (items.size() > 1 && items[1].record == items[0].record) ||
         (items.size() > 2 && items[2].record == items[0].record);
}

// Passes over the records that are shared beyond doubt, and leaves the others to Check.
RecordId FindUnshared(QueryNode& node, RecordId target, bool& ok) {
  OperatorState& state = node.state.As<OperatorState>();
  while (NodeMayGoOn(node, state.steps, ok)) {
    const RecordId record = OperandsSeek(state.heap, target, ok);
    if (record == kNoRecord || node.eval.is_positional || !TopIsShared(state.heap)) return record;
    if (node.eval.needs_check && OperandsCertain(node, state, record) < 2) return record;
    target = record - 1;
  }
  return kNoRecord;
}

// Whether the several operands on the record keep apart.
bool XorCheckPositions(const QueryNode& node, OperatorState& state) {
  if (!AsksForUnit(node) || HasAllRecordsOperand(node, state)) return false;
  Meeting& meeting = state.meeting;
  while (MeetingNextUnit(meeting, 2)) {
    for (size_t k = 0; k < meeting.parties.size(); ++k) {
      const Party& party = meeting.parties[k];
      if (party.here.empty()) continue;
      for (const Party& other : meeting.parties.subspan(k + 1)) {
        if (PartiesClash(meeting, node, party, other)) return false;
      }
    }
  }
  return true;
}

}  // namespace

bool YKF_xor_Init(QueryNode& node) {
  LikeExchange& like = node.eval.root->like;
  const uint32_t likes_before = like.node_count;
  if (!OperatorInit(node, QueryNodeType::kXor, "YKF_xor_Init")) return false;
  if (like.node_count != likes_before) like.stays_exact = true;
  if (!IsSettled(node)) OperatorStateMake(node);
  return true;
}

RecordId XorNodeNext(QueryNode& node, bool& ok) { return OperatorNext<FindUnshared>(node, ok); }

RecordId XorNodeSeek(QueryNode& node, RecordId target, bool& ok) {
  return OperatorSeek<FindUnshared>(node, target, ok);
}

bool XorNodeCheck(QueryNode& node, bool want_hits, bool in_position) {
  OperatorState& state = node.state.As<OperatorState>();
  if (!AnyOperandConfirms(node, state, want_hits, in_position)) return false;
  if (state.present.size() > 1 && !XorCheckPositions(node, state)) return false;
  return OperatorAccept(node, state, state.present, want_hits, in_position);
}

}  // namespace kvo
