// Digests of what nodes ask for, under which the cache keeps their records. On one database and
// under the same options, two nodes with the same signature have the same records.
#pragma once

#include <optional>
#include <unordered_map>

#include "base/md5.h"
#include "compile/root_context.h"

namespace kvo {

struct NodeSignature {
  Digest digest;
  bool bears_on_weights;  // leaving the node out would show in them, even where it is excluded
};

// An expression on a text column has none: its records are of no use without their hits.
struct NodeSignatures {
  std::optional<Digest> top;
  // The nodes whose records mean to the query what they would by themselves.
  std::unordered_map<const QueryNode*, NodeSignature> operands;
};

// Signs the flattened tree. A query whose answer may change while its database does not is left
// without `signatures`, and so is never cached. It changes no node and raises no error.
void NodeSignatureBuild(RootQueryContext& root);

}  // namespace kvo
