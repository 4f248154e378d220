// Canonical texts of what nodes ask for, under which the cache keeps their records.
#pragma once

#include "compile/root_context.h"

namespace kvo {

// Signs the nodes of the flattened tree that can be cached. It changes no node and raises no error.
void NodeSignatureBuild(RootQueryContext& root);

}  // namespace kvo
