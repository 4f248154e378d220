// Turns one node into any number of index words without holding them all open: every thousand are
// merged into a record list, and every hundred lists into one.
#pragma once

#include <memory>
#include <string_view>

#include "node/node.h"

namespace kvo {

struct TermBatches;

// The words being collected for `node`, whose column's index is `index`.
struct TermList {
  QueryNode& node;
  tagYKS_INDEXDesc& index;
  std::shared_ptr<TermBatches> batches{};
};

// Leaves the index's word walk where it is, and polls for an interrupt now and then.
bool NodeTermListAdd(TermList& list, std::string_view word, const tagYKS_INDEXInfo& info);
// Makes the node an OR over the children that it has and the words collected, or the only one of
// them, or empty. It is then still to be prepared.
bool NodeChildrenFlatten(TermList& list);

}  // namespace kvo
