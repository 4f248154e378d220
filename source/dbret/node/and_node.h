// What the two kinds of AND share.
#pragma once

#include "node/operands.h"

namespace kvo {

// For kAnd, whose operands it orders by cost, or kPosAnd, whose order it keeps.
bool AndNodeInit(QueryNode& node, QueryNodeType type);

// Whether every operand passes its Check. A positional node's meeting is then open.
bool AndOperandsConfirm(QueryNode& node, bool want_hits, bool in_position);

}  // namespace kvo
