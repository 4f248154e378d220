// The records of many words with their hits, read out once and kept in the query's pools.
#pragma once

#include <span>

#include "node/node.h"

namespace kvo {

// Reads prepared nodes to their end, and makes `node` the list of what they matched. Each hit still
// names the row of its word.
bool RecordListGather(QueryNode& node, std::span<QueryNode* const> operands);

}  // namespace kvo
