// What the parser and the services on parsed trees agree on.
#pragma once

#include "syntax/query_node.h"

namespace kvo {

// Hangs the operands on an operator and sums up what stands below it.
void JoinOperands(QueryNode& node, QueryNode& left, QueryNode& right);

// Whether flattening puts the operands of `side`, which is `node`'s left or right, in its place.
bool TakesOverOperands(const QueryNode& node, const QueryNode& side);

}  // namespace kvo
