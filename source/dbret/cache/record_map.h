// Bytes kept for each record of a database. They are added once and never move or change, so any
// number of threads may look them up without a lock while one adds more.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "base/ids.h"
#include "store/budget.h"

namespace kvo {

struct RecordMap {
  static constexpr size_t kPageSlots = 2048;
  using Page = std::array<std::atomic<const char*>, kPageSlots>;

  explicit RecordMap(RecordId highest_record);
  ~RecordMap();

  const RecordId highest;
  std::vector<std::atomic<Page*>> pages;  // each is made with its first record

  // Only for the thread that adds.
  std::vector<std::unique_ptr<char[]>> chunks;
  char* room = nullptr;  // the unused end of the current chunk
  size_t room_size = 0;
  CacheCharge charge;
};

// Null when the record has not been added.
inline const char* RecordMapFind(const RecordMap& map, RecordId record) {
  if (record > map.highest) return nullptr;
  const RecordMap::Page* page = map.pages[record / RecordMap::kPageSlots];
  return page != nullptr ? (*page)[record % RecordMap::kPageSlots].load() : nullptr;
}

// Room that lives as long as the map. It is as well aligned as the sizes asked for before it allow.
char* RecordMapAllot(RecordMap& map, size_t size);
// Makes bytes from there those of a record that is not above the highest.
void RecordMapSet(RecordMap& map, RecordId record, const char* bytes);

}  // namespace kvo
