// Turns a node's column entries into tests of the attribute words of its hits.
#pragma once

#include "node/node.h"

namespace kvo {

// Sets the node's `attributes`, unless it has them or its entries ask nothing. When an entry that
// must hold cannot, it sets `is_empty` instead.
bool NodeLimitBuild(QueryNode& node);

// Fails with the entry's names as the prompt.
bool NodeLimitError(const LexColumnEntry& entry, ErrorCode code);

}  // namespace kvo
