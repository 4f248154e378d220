// The heaps that merge operands by record and hit lists by position. They own nothing.
#pragma once

#include <utility>
#include <vector>

#include "compile/hits.h"

namespace kvo {

struct QueryNode;

// A binary heap whose owner changes the key of the top item in place and then has it sink.
template <typename Item, bool (*kPrecedes)(const Item&, const Item&)>
struct Heap {
  std::vector<Item> items;

  void Push(Item item) {
    size_t at = items.size();
    items.push_back(item);
    for (; at > 0 && kPrecedes(item, items[(at - 1) / 2]); at = (at - 1) / 2) {
      items[at] = items[(at - 1) / 2];
    }
    items[at] = item;
  }

  void SiftDown() {
    const Item item = items.front();
    const size_t count = items.size();
    size_t at = 0;
    for (size_t child = 1; child < count; child = 2 * at + 1) {
      child += child + 1 < count && kPrecedes(items[child + 1], items[child]);
      if (!kPrecedes(items[child], item)) break;
      items[at] = items[child];
      at = child;
    }
    items[at] = item;
  }

  void Pop() {
    items.front() = items.back();
    items.pop_back();
    if (!items.empty()) SiftDown();
  }
};

struct StandingNode {
  RecordId record = kBeforeFirstRecord;
  uint32_t number = 0;  // its place among its parent's operands
  QueryNode* node = nullptr;
};

inline bool StandsHigher(const StandingNode& a, const StandingNode& b) {
  return a.record > b.record;
}

// Operands, with the one on the highest record on top.
using NodeHeap = Heap<StandingNode, StandsHigher>;

inline bool CursorComesFirst(NodeHitList* const& a, NodeHitList* const& b) {
  return PlaceOf(a->hits[a->cursor]) < PlaceOf(b->hits[b->cursor]);
}

// Hit lists, with the one whose current hit comes first on top.
using HitHeap = Heap<NodeHitList*, CursorComesFirst>;

// Enters a list at its first hit, if it has any.
inline void HitHeapPush(HitHeap& heap, NodeHitList& list) {
  list.cursor = 0;
  if (!list.hits.empty()) heap.Push(&list);
}

// Empties the heap, calling `take(hit, list)` for every hit in the order of the text.
template <typename Take>
void HitHeapDrain(HitHeap& heap, Take&& take) {
  while (!heap.items.empty()) {
    NodeHitList& list = *heap.items.front();
    take(std::as_const(list.hits[list.cursor]), list);
    if (++list.cursor < list.hits.size()) {
      heap.SiftDown();
    } else {
      heap.Pop();
    }
  }
}

}  // namespace kvo
