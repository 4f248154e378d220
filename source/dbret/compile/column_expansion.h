// Gives a subtree its column, or rewrites it as one copy for each of several. Whatever comes of it
// is still to be prepared.
#pragma once

#include "compile/root_context.h"

namespace kvo {

// Whether the node compares the record's id, which is no column.
bool ComparesRecordId(const QueryNode& node);

// For a subtree that names no column: the request's columns.
bool ColumnExpandNode(QueryNode& node);
// For a comparison: the columns that its left side stands for.
bool CompNodePrepare(QueryNode& node);
// For "title, body += x" and its like: an operator over one comparison for each name.
void ColumnOperatorInit(QueryNode& node);
// For an operator over comparisons, when it asks that they meet in one column: each column in which
// they can.
bool OperandExpand(QueryNode& node);

}  // namespace kvo
