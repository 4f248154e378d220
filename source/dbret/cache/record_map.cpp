/*
 * Hands out bytes from chunks and publishes them by record through pages that are made when first
 * needed. A caller takes room, fills it and only then sets the record, so that a reader who sees
 * the pointer also sees finished bytes. Threads that add must exclude each other, as nothing here
 * locks.
 */
#include "cache/record_map.h"

#include <utility>

namespace kvo {
namespace {

constexpr size_t kChunkSize = 16 * 1024;
// Anything larger has a chunk of its own, so that little of the others is wasted.
constexpr size_t kLargestSharingSize = kChunkSize / 8;

char* NewChunk(RecordMap& map, size_t size) {
  char* chunk = map.chunks.emplace_back(std::make_unique_for_overwrite<char[]>(size)).get();
  map.charge.Add(size);
  return chunk;
}

}  // namespace

RecordMap::RecordMap(RecordId highest_record)
    : highest(highest_record),
      pages(highest_record / kPageSlots + 1),
      charge(pages.size() * sizeof(Page*)) {}

RecordMap::~RecordMap() {
  for (const std::atomic<Page*>& page : pages) delete page.load();
}

char* RecordMapAllot(RecordMap& map, size_t size) {
  if (size > map.room_size) {
    // With 100 bytes left, a request for 3000 gets its own chunk and the 100 stay usable; one for
    // 2048 gives them up for a new shared chunk.
    if (size > kLargestSharingSize) return NewChunk(map, size);
    map.room = NewChunk(map, kChunkSize);
    map.room_size = kChunkSize;
  }
  map.room_size -= size;
  return std::exchange(map.room, map.room + size);
}

void RecordMapSet(RecordMap& map, RecordId record, const char* bytes) {
  std::atomic<RecordMap::Page*>& page = map.pages[record / RecordMap::kPageSlots];
  if (page == nullptr) {
    page = new RecordMap::Page();
    map.charge.Add(sizeof(RecordMap::Page));
  }
  (*page)[record % RecordMap::kPageSlots].store(bytes, std::memory_order_release);
}

}  // namespace kvo
