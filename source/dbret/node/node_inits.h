// The inits of the node types, which preparing a node runs; node/node.h has the contract of the
// prepared node, and node/node_types.h the operations that drive it.
//
// An init gives the node its type and leaves it before its first record. It may instead turn it
// into a node of another type, and then ends with that type's init.
#pragma once

#include <cstdint>

#include "node/node.h"

namespace kvo {

// Fits the restrictions of a node, which has its type and column, to the index's unit kind, and
// sets `unit_kind`, `is_positional` and `attributes`. What the index cannot serve fails, or is
// dropped when the request is lenient. A node whose column entries cannot hold gets `is_empty`.
// It may be called again.
bool NodePosUnitCheck(QueryNode& node, uint8_t unit_kind);

// Looks up the node's search text, one index word, as it stands.
bool TermNodeInit(QueryNode& node);

// The operators over `children`. A positional AND is one whose operands stand in order.
bool YKF_and_Init(QueryNode& node);
bool PosAndNodeInit(QueryNode& node);
bool YKF_or_Init(QueryNode& node);
bool YKF_not_Init(QueryNode& node);
bool YKF_xor_Init(QueryNode& node);
// Enough of the words of a text.
bool YKF_like_Init(QueryNode& node);

// Turns a term into whatever its function, list or words call for.
bool LeafNodeInit(QueryNode& node);
bool PhraseNodeInit(QueryNode& node);
bool YKF_include_Init(QueryNode& node);

bool YKF_comp_Init(QueryNode& node);
// The records whose stored value passes a test.
bool FilterNodeInit(QueryNode& node);
// Records by their ids.
bool DocRangeNodeInit(QueryNode& node);
// The records and hits of many index words, as a list. Such a node that has only a pattern so far
// becomes whatever the words that match come to.
bool ExpandNodeBuild(QueryNode& node);
// The records of a stored result: "@n".
bool HistRefNodeInit(QueryNode& node);

// Answers whether the node has become one that reads the records that the cache holds for the same
// sub-expression; finding none is no failure.
bool CacheNodePrepare(QueryNode& node);

}  // namespace kvo
