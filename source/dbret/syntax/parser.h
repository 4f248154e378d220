// From the text of a query to its tree.
#pragma once

#include <optional>
#include <string_view>

#include "syntax/query_node.h"

namespace kvo {

enum class QuerySyntax {
  kWords,  // one term or comparison, which may carry REC and FRE
  kFull,
};

// With kNoCharset the text is read in the process's character set and never converted. A depth
// limit of 0 leaves only the limit that keeps evaluation within a thread's stack.
std::optional<QueryTree> QueryExprCompile(std::string_view text, Charset charset,
                                          uint32_t depth_limit, QuerySyntax syntax);

QueryTree QueryExprCopy(const QueryTree& tree);
// The tree of "first * second", from copies of both.
QueryTree QueryExprAnd(const QueryTree& first, const QueryTree& second);
// Leaves the tree as it was when a text cannot be converted.
bool ExprTreeChangeCharset(QueryTree& tree, Charset charset);

// Gives every operator its operands as `children`, a chain of like operators becoming one node.
// After this it is safe to recurse on the tree.
void QueryTreeFlatten(QueryTree& tree);

}  // namespace kvo
