// Sorting and heaps over items whose size is known only at run time. No loop relies on the
// comparison being consistent to stay within the array.
#include <algorithm>
#include <bit>
#include <cstring>

#include "jxrkit.h"

namespace {

constexpr size_t kInsertionSortLimit = 12;

struct Items {
  char* At(size_t index) const { return base + index * size; }
  Items From(size_t index) const { return {At(index), size, compare, context}; }
  bool Less(size_t a, size_t b) const { return compare(At(a), At(b), context) < 0; }

  char* base;
  size_t size;
  Y_ItemCompare compare;
  void* context;
};

// Swaps as many whole words as fit from `offset` on, and answers where they end.
template <typename Word>
size_t SwapWords(char* a, char* b, size_t offset, size_t size) {
  for (; size - offset >= sizeof(Word); offset += sizeof(Word)) {
    Word from_a, from_b;
    std::memcpy(&from_a, a + offset, sizeof(Word));
    std::memcpy(&from_b, b + offset, sizeof(Word));
    std::memcpy(a + offset, &from_b, sizeof(Word));
    std::memcpy(b + offset, &from_a, sizeof(Word));
  }
  return offset;
}

void Swap(const Items& items, size_t first, size_t second) {
  char* a = items.At(first);
  char* b = items.At(second);
  size_t offset = SwapWords<uint64_t>(a, b, 0, items.size);
  offset = SwapWords<uint32_t>(a, b, offset, items.size);
  SwapWords<uint8_t>(a, b, offset, items.size);
}

void SiftUp(const Items& heap, size_t at) {
  for (; at > 0 && heap.Less((at - 1) / 2, at); at = (at - 1) / 2) Swap(heap, (at - 1) / 2, at);
}

void SiftDown(const Items& heap, size_t at, size_t count) {
  for (size_t child; (child = 2 * at + 1) < count; at = child) {
    if (child + 1 < count && heap.Less(child, child + 1)) ++child;
    if (!heap.Less(at, child)) return;
    Swap(heap, at, child);
  }
}

void SortHeap(const Items& heap, size_t count) {
  while (count > 1) {
    Swap(heap, 0, --count);
    SiftDown(heap, 0, count);
  }
}

void HeapSort(const Items& items, size_t count) {
  for (size_t at = count / 2; at-- > 0;) SiftDown(items, at, count);
  SortHeap(items, count);
}

void InsertionSort(const Items& items, size_t count) {
  for (size_t next = 1; next < count; ++next) {
    for (size_t at = next; at > 0 && items.Less(at, at - 1); --at) Swap(items, at, at - 1);
  }
}

size_t MedianOfThree(const Items& items, size_t a, size_t b, size_t c) {
  if (items.Less(b, a)) std::swap(a, b);
  if (items.Less(b, c)) return b;
  return items.Less(a, c) ? c : a;
}

// Answers where the pivot ends up. Both scans stop at an equal item, so that equal items split
// evenly.
size_t Partition(const Items& items, size_t count) {
  Swap(items, 0, MedianOfThree(items, count / 4, count / 2, count - 1 - count / 4));
  size_t low = 1;
  size_t high = count - 1;
  while (true) {
    while (low <= high && items.Less(low, 0)) ++low;
    while (low <= high && items.Less(0, high)) --high;
    if (low >= high) break;
    Swap(items, low++, high--);
  }
  Swap(items, 0, high);
  return high;
}

// Falls back on a heap sort after `splits` partitions on one path.
void QuickSort(const Items& items, size_t count, size_t splits) {
  while (count > kInsertionSortLimit) {
    if (splits-- == 0) return HeapSort(items, count);
    const size_t pivot = Partition(items, count);
    QuickSort(items.From(pivot + 1), count - pivot - 1, splits);
    count = pivot;
  }
  InsertionSort(items, count);
}

}  // namespace

void Y_QuickSort(void* items, size_t count, size_t size, Y_ItemCompare compare, void* context) {
  QuickSort({static_cast<char*>(items), size, compare, context}, count, 2 * std::bit_width(count));
}

void Y_HSortRenew(void* items, size_t count, size_t size, int appended, Y_ItemCompare compare,
                  void* context) {
  const Items heap{static_cast<char*>(items), size, compare, context};
  if (!appended) {
    SiftDown(heap, 0, count);
  } else if (count > 0) {
    SiftUp(heap, count - 1);
  }
}

void Y_HSortEject(void* items, size_t count, size_t size, Y_ItemCompare compare, void* context) {
  SortHeap({static_cast<char*>(items), size, compare, context}, count);
}
