// How a prepared node is driven. Every node type keeps the contract written here.
#pragma once

#include <array>
#include <vector>

#include "compile/root_context.h"

namespace kvo {

// A node starts at kBeforeFirstRecord, moves down through its records, and ends at kNoRecord, where
// it stays. `eval.current` is always what it last answered. Only an error clears `ok`: the node
// then records it in the root and answers kNoRecord, and so does every node above it.
struct NodeOperations {
  // Releases what the type holds.
  void (*free)(QueryNode& node);
  // The ascending twins of `seek` and `next`, which only a term has. A node walks one way.
  RecordId (*seek_up)(QueryNode& node, RecordId target, bool& ok);
  RecordId (*next_up)(QueryNode& node, bool& ok);
  // The highest record at or below `target`. A node that is there already does not move.
  RecordId (*seek)(QueryNode& node, RecordId target, bool& ok);
  // Whether the current record really matches; it must be asked when the node `needs_check`. With
  // `want_hits` it also builds `eval.hits`, as far as the node has positions. `in_position` is set
  // by a parent that works on them. It may be asked again on the same record. An error is recorded
  // in the root and refuses the record.
  bool (*check)(QueryNode& node, bool want_hits, bool in_position);
  // The next lower record.
  RecordId (*next)(QueryNode& node, bool& ok);
};

inline constexpr size_t kNodeTypeCount = static_cast<size_t>(QueryNodeType::kTerm) + 1;
extern const std::array<NodeOperations, kNodeTypeCount> NodeDispatchTable;

inline const NodeOperations& OperationsOf(const QueryNode& node) {
  return NodeDispatchTable[static_cast<size_t>(node.eval.type)];
}
inline RecordId NodeNext(QueryNode& node, bool& ok) { return OperationsOf(node).next(node, ok); }
inline RecordId NodeSeek(QueryNode& node, RecordId target, bool& ok) {
  return OperationsOf(node).seek(node, target, ok);
}
inline RecordId NodeNextUp(QueryNode& node, bool& ok) {
  return OperationsOf(node).next_up(node, ok);
}
inline RecordId NodeSeekUp(QueryNode& node, RecordId target, bool& ok) {
  return OperationsOf(node).seek_up(node, target, ok);
}
inline bool NodeCheck(QueryNode& node, bool want_hits, bool in_position) {
  return OperationsOf(node).check(node, want_hits, in_position);
}

// Keeps the last error in the root, unless it has one.
inline void NodeRecordError(const QueryNode& node) {
  if (!node.eval.root->error) node.eval.root->error = SaveLastError();
}

// Ends a step on the last error.
inline RecordId NodeFail(QueryNode& node, bool& ok) {
  NodeRecordError(node);
  ok = false;
  return node.eval.current = kNoRecord;
}

// Appends the operands through which an operator (AND, OR, NOT, XOR, LIKE, a comparison) matches
// its current record: not those that stand elsewhere, failed their Check or are excluded. The
// operator has passed its Check, or needs none. Any other node has no such operands.
void NodeMatchingOperands(const QueryNode& node, std::vector<QueryNode*>& operands);

}  // namespace kvo
