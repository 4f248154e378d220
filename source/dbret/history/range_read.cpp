/*
 * Answers requests for records of a stored result by position, and decodes the hits of one record
 * at a time. HistResultReadRange works under the result's mutex: it refreshes the entry, extends
 * an incremental result as far as the highest position asked, and turns delivered positions into
 * stored ones before it reads. The hits file left open by that read stays in the handle's read
 * state, where HistSectRead uses it again as long as the section is the same.
 */
#include "history/range_read.h"

#include <algorithm>

#include "history/extend.h"
#include "history/hit_values.h"
#include "history/section_form.h"
#include "history/step.h"
#include "history/terms.h"

namespace kvo {
namespace {

// An item, and the stored position to read it from.
using Wanted = std::pair<uint32_t, size_t>;

// Reads in stored order, in which every form is read best.
bool HistRecordHitsRead(HistHandle& handle, std::vector<Wanted>& wanted,
                        std::span<HistResultItem> items) {
  HistReadState& read = handle.state->read;
  std::sort(wanted.begin(), wanted.end());
  const HistPlaces places(read.records);
  HistCursor cursor{handle};
  // The slot leads back to the order asked. Positions stored at 40 and 7 give (40, 0) and (7, 1),
  // which are read as 7, then 40, and fill items[1], then items[0].
  for (const auto& [stored, slot] : wanted) {
    const HistPlaces::Place place = places.Find(stored);
    items[slot].section = &read.records[place.section];
    cursor.record = *items[slot].section;
    if (!HistCursorReadItem(cursor, place.index, items[slot])) return false;
  }
  read.hits_file = std::move(cursor.state->file);
  read.hits_section = cursor.record.section;
  return true;
}

bool ReadRange(HistHandle& handle, std::span<const uint32_t> positions,
               std::vector<HistResultItem>& items) {
  const HistEntry& entry = handle.state->read.stored_entry;
  if (positions.empty() || HistIsWordResult(entry)) return Fail(ErrorCode::kBeyondResult);
  const MutexLock lock(HistResultMutex(handle));
  if (!HistEntryRefresh(handle) || !HistRecordsIndexLoad(handle)) return false;
  const uint32_t last = *std::max_element(positions.begin(), positions.end());
  if (handle.is_incremental && !(HistResultExtend(handle, last) && HistStepOpen(handle))) {
    return false;
  }

  std::vector<Wanted> wanted;
  for (const uint32_t position : positions) {
    // The entry is a reference into the handle, so this count is read after the refresh and the
    // extension above. Positions past it are skipped without an error.
    if (position > entry.delivered_count) continue;
    const std::optional<uint32_t> stored = HistStoredPosition(handle, position);
    if (!stored) return false;
    wanted.emplace_back(*stored, items.size());
    items.push_back({.position = position});
  }
  return items.empty() ? Fail(ErrorCode::kBeyondResult) : HistRecordHitsRead(handle, wanted, items);
}

}  // namespace

std::optional<std::vector<HistResultItem>> HistResultReadRange(
    HistHandle& handle, std::span<const uint32_t> positions) {
  // Of 3, 7, 0, 9 the first two are read.
  const auto end = std::find(positions.begin(), positions.end(), 0u);
  std::vector<HistResultItem> items;
  if (!ReadRange(handle, {positions.begin(), end}, items)) return std::nullopt;
  return items;
}

bool HistSectRead(HistHandle& handle, const HistResultItem& item, std::vector<StoredHit>& hits) {
  hits.clear();
  if (item.hits_size == 0) return true;
  HistReadState& read = handle.state->read;
  if (!read.hits_file || read.hits_section != item.section->section) {
    read.hits_file = HistSectOpen(handle, *item.section, Y_FILE_READ);
    read.hits_section = item.section->section;
  }
  // The size is in bytes, so 12 of them make 6 values.
  const uint32_t word_count = item.hits_size / sizeof(uint16_t);
  return read.hits_file &&
         FileReadVector(read.hits_file, item.hits_offset, word_count, read.hit_values) &&
         HistHitsDecode(read.hit_values, hits);
}

}  // namespace kvo
