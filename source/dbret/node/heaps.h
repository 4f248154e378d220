// The heaps that merge operands by record and hit lists by position.
#pragma once

#include <vector>

#include "node/hits.h"

namespace kvo {

// Hit lists, with the one whose current hit comes first on top.
struct HitHeap {
  std::vector<NodeHitList*> lists;
};

}  // namespace kvo
