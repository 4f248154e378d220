// OR: the records that any operand has.
#include "node/node_types.h"
#include "node/operands.h"

namespace kvo {
namespace {

// Serves OperatorNext and OperatorSeek alike as their search step, so both work on the one heap in
// the node's OperatorState; a failure is reported through `ok`, not by the record returned.
RecordId FindInAny(QueryNode& node, RecordId target, bool& ok) {
  return OperandsSeek(node.state.As<OperatorState>().heap, target, ok);
}

}  // namespace

bool YKF_or_Init(QueryNode& node) {
  if (!OperatorInit(node, QueryNodeType::kOr, "YKF_or_Init")) return false;
  // Only a node that OperatorInit leaves unsettled gets the state that FindInAny and OrNodeCheck
  // read.
  if (!IsSettled(node)) OperatorStateMake(node);
  return true;
}

RecordId OrNodeNext(QueryNode& node, bool& ok) { return OperatorNext<FindInAny>(node, ok); }

RecordId OrNodeSeek(QueryNode& node, RecordId target, bool& ok) {
  return OperatorSeek<FindInAny>(node, target, ok);
}

bool OrNodeCheck(QueryNode& node, bool want_hits, bool in_position) {
  OperatorState& state = node.state.As<OperatorState>();
  if (!AnyOperandConfirms(node, state, want_hits, in_position)) return false;
  return OperatorAccept(node, state, state.present, want_hits, in_position);
}

}  // namespace kvo
