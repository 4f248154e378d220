#include "order/best_entries.h"

namespace kvo {
namespace {

constexpr size_t kLeastStoreBytes = 16 * 1024;

// The store must have the room, since growing would move its entries.
const char* Keep(std::vector<char>& store, const char* entry) {
  const std::span<const char> bytes = EntryBytes(entry);
  return &*store.insert(store.end(), bytes.begin(), bytes.end());
}

// Moves the entries that are still wanted to a store with as much room again.
void Compact(BestEntries& best, size_t needed) {
  for (const SortSlot& slot : best.heap) needed += EntryBytes(slot.entry).size();
  std::vector<char> store;
  store.reserve(std::max(2 * needed, kLeastStoreBytes));
  for (SortSlot& slot : best.heap) slot.entry = Keep(store, slot.entry);
  best.store = std::move(store);
}

}  // namespace

void BestEntriesOffer(BestEntries& best, const SortKeyTable& table, SortSlot slot) {
  const SortsBefore before{table};
  if (best.heap.size() == best.limit) {
    if (!before(slot, best.heap.front())) return;
    std::pop_heap(best.heap.begin(), best.heap.end(), before);
    best.heap.pop_back();
  }
  const size_t size = EntryBytes(slot.entry).size();
  if (size > best.store.capacity() - best.store.size()) Compact(best, size);
  best.heap.push_back({slot.prefix, Keep(best.store, slot.entry)});
  std::push_heap(best.heap.begin(), best.heap.end(), before);
}

void BestEntriesEject(BestEntries& best, const SortKeyTable& table) {
  std::sort_heap(best.heap.begin(), best.heap.end(), SortsBefore{table});
}

}  // namespace kvo
