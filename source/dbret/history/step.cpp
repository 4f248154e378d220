/*
 * Loads the sections, triple table and delivered order of a result into the handle's read state,
 * translates delivered positions into stored ones, and writes a changed order back.
 * HistRecordsIndexLoad has to run before a position is looked up. A new order is gathered in
 * memory by HistStepAppendIds, chosen by HistOrderAdopt or dropped by HistOrderReset, and reaches
 * the file with HistHandleFlush, which merges it into a freshly read entry. New data goes where
 * the stored entry points to nothing, and the entry is stored last.
 */
#include "history/step.h"

#include <algorithm>
#include <numeric>
#include <tuple>

#include "history/cursor.h"
#include "history/result_files.h"
#include "history/terms.h"

namespace kvo {
namespace {

// Stops at UINT32_MAX instead of wrapping: 0xFFFFFFF0 and 0x20 give 0xFFFFFFFF. A total of that
// value therefore means too many records, and both HistRecordsSum and HistRecordsIndexLoad refuse
// it.
uint32_t SaturatedSum(uint32_t a, uint32_t b) { return a + std::min(b, UINT32_MAX - a); }

bool HasFormFlags(const HistDatabaseRecord& section) {
  const uint32_t marks =
      section.is_weighted ? kSectionNotPlain : kSectionNotPlain | kSectionUnweighted;
  return (section.flags & marks) != 0;
}

// Puts the table into stored order, and counts each section's share of it.
bool HistRecordsTriplesLoad(HistHandle& handle) {
  HistReadState& read = handle.state->read;
  const File& step = handle.state->step;
  const HistEntry& entry = read.stored_entry;
  std::vector<HistTriple> ranked;
  if (!FileReadVector(step, entry.triples_offset, entry.hit_total, ranked)) return false;
  // Sorts indexes and not the triples, so that each triple's rank is still known when `ranking` is
  // filled. Ranked (place, record) pairs (2,5), (1,9), (2,3) give ranks 1, 2, 0, the stored order
  // (1,9), (2,3), (2,5) and a ranking of 3, 1, 2.
  std::vector<uint32_t> ranks(ranked.size());
  std::iota(ranks.begin(), ranks.end(), 0u);
  std::sort(ranks.begin(), ranks.end(), [&](uint32_t a, uint32_t b) {
    return std::tie(ranked[a].place, ranked[a].record) <
           std::tie(ranked[b].place, ranked[b].record);
  });

  HistTripleTable table{.ranking = std::vector<uint32_t>(ranked.size())};
  table.triples.reserve(ranked.size());
  for (HistDatabaseRecord& section : read.records) section.hit_count = 0;
  // One pass is enough if the sections ascend by sequence number as the sorted triples do. A
  // triple whose place no section has runs to the end and counts as damage.
  auto section = read.records.begin();
  for (const uint32_t rank : ranks) {
    while (section != read.records.end() && section->sequence != ranked[rank].place) ++section;
    if (section == read.records.end()) return HistDamaged(step);
    ++section->hit_count;
    table.triples.push_back(ranked[rank]);
    table.ranking[rank] = static_cast<uint32_t>(table.triples.size());
  }
  read.table = std::move(table);
  return true;
}

bool IsPosition(const HistEntry& entry, uint32_t position) {
  return position >= 1 && position <= entry.hit_total;
}

struct Extent {
  uint64_t begin = 0;
  uint64_t end = 0;
};

// The end of what is written only once.
uint64_t FixedEnd(const HistEntry& entry) {
  // HistStepStore rewrites the sections of an incremental result, so nothing in its file is fixed.
  if (entry.is_incremental) return 0;
  return entry.triples_offset != 0
             ? entry.triples_offset + uint64_t{entry.hit_total} * sizeof(HistTriple)
             : entry.records_offset + uint64_t{entry.record_count} * sizeof(HistDatabaseRecord);
}

// The rest of what the entry points to.
Extent LiveExtent(const HistEntry& entry) {
  Extent live{FixedEnd(entry), FixedEnd(entry)};
  if (HasListedOrder(entry)) {
    live.begin = entry.order_offset;
    live.end = live.begin + uint64_t{entry.delivered_count} * sizeof(uint32_t);
  }
  if (entry.is_incremental) {
    live.begin = entry.records_offset;
    live.end = std::max(live.end, live.begin + entry.record_count * sizeof(HistDatabaseRecord));
  }
  return live;
}

// Using the room before the live part again keeps the file within thrice that part's size.
std::optional<uint32_t> FreeOffset(const File& step, const HistEntry& entry, uint64_t size) {
  const Extent live = LiveExtent(entry);
  if (!FileHolds(step, live.end, 0)) return std::nullopt;
  // With the fixed end at 1000 and live data from 1400 to 1800, 400 bytes go to 1000, but 500
  // would reach into the live data and go to 1800.
  const uint64_t offset = FixedEnd(entry) + size <= live.begin ? FixedEnd(entry) : live.end;
  if (offset + size < UINT32_MAX) return static_cast<uint32_t>(offset);
  OpsOf(step).overflow(step.get());
  return std::nullopt;
}

// Room is sought by the stored entry, not by `entry`, since the stored one tells which bytes are
// still in use. `entry` gets its new offsets before the write, so it may be stored only on
// success.
bool WriteBeside(HistHandle& handle, HistEntry& entry, std::span<const HistDatabaseRecord> records,
                 const std::vector<uint32_t>* order) {
  const std::span<const uint32_t> positions = order ? *order : std::span<const uint32_t>();
  File step = HistFileOpen(handle, kStepKind, Y_FILE_UPDATE);
  if (!step) return false;
  const std::optional<uint32_t> offset = FreeOffset(step, handle.state->read.stored_entry,
                                                    records.size_bytes() + positions.size_bytes());
  if (!offset) return false;
  if (!records.empty()) entry.records_offset = *offset;
  if (order != nullptr) {
    entry.order_offset = *offset + static_cast<uint32_t>(records.size_bytes());
    entry.id_area_offset = entry.order_offset;
    entry.delivered_count = static_cast<uint32_t>(positions.size());
  }
  return FileWriteArray(step, *offset, records) && FileWriteBytes(step, std::as_bytes(positions)) &&
         FileClose(step);
}

// Carries over what a sort has set. Computed weights and the highest weight are merged, so what
// `to` already has is not lost.
void TakeSortWords(const HistEntry& from, HistEntry& to) {
  to.vector_files = from.vector_files;
  to.vector_pair = from.vector_pair;
  to.sorted_by_relevance = from.sorted_by_relevance;
  to.relevance_tracking = from.relevance_tracking;
  to.weights_computed |= from.weights_computed;
  to.highest_weight = std::max(to.highest_weight, from.highest_weight);
}

bool StoreChanges(HistHandle& handle) {
  HistReadState& read = handle.state->read;
  // Both copies are taken before the refresh replaces the handle's entry and other sections can be
  // loaded. The positions in `new_order` count through the old sections.
  const HistEntry wanted = handle.entry;
  const std::vector<HistDatabaseRecord> sorted_sections = read.records;
  if (!HistEntryRefresh(handle)) return false;
  HistEntry entry = read.stored_entry;
  TakeSortWords(wanted, entry);
  // The `order_offset` of a word result locates its term index, so no order may be put there.
  if (read.order_change == OrderChange::kNone || HistIsWordResult(entry)) {
    return HistEntryStore(handle, entry);
  }

  // What an incremental result finds later is not sorted by its request's keys any more.
  entry.has_sort = false;
  entry.sorted_count = 0;
  if (!HistRecordsIndexLoad(handle)) return false;
  if (read.order_change == OrderChange::kListed) {
    if (entry.is_incremental) HistOrderGrow(read.new_order, sorted_sections, read.records);
    return HistStepStore(handle, entry, &read.new_order);
  }
  // An incremental result is stored newest first as it is.
  const bool reverses = read.order_change == OrderChange::kReversed && !entry.is_incremental;
  entry.order_offset = reverses ? kReversedOrder : kStoredOrder;
  entry.delivered_count = entry.hit_total;
  return HistEntryStore(handle, entry);
}

}  // namespace

// Hit counts of 3, 0 and 2 give starts of 0, 3, 3, 5. The leading 0 makes the total 0 when there
// are no sections.
HistPlaces::HistPlaces(std::span<const HistDatabaseRecord> sections) : starts{0} {
  for (const HistDatabaseRecord& section : sections) {
    starts.push_back(SaturatedSum(total(), section.hit_count));
  }
}

// Takes a position from 1 to the total, and no other. The last start below the position is its
// section's, which passes over empty sections: with starts 0, 3, 3, 5, position 4 is index 0 of
// section 2, and position 3 is index 2 of section 0.
HistPlaces::Place HistPlaces::Find(uint32_t position) const {
  const auto start = std::lower_bound(starts.begin(), starts.end(), position) - 1;
  return {static_cast<size_t>(start - starts.begin()), position - 1 - *start};
}

bool HistRecordsSum(std::span<const HistDatabaseRecord> sections, HistEntry& entry) {
  entry.record_count = static_cast<uint16_t>(sections.size());
  entry.hit_total = HistPlaces(sections).total();
  if (entry.hit_total == UINT32_MAX) return Fail(ErrorCode::kFileTooLarge);
  entry.term_bytes = entry.term_count = entry.term_groups = entry.estimated_total = 0;
  entry.has_form_flags = true;
  entry.weights_computed = !sections.empty();
  entry.is_exhausted = entry.is_incremental;
  entry.evaluated_count = entry.is_incremental ? entry.hit_total : 0;
  for (const HistDatabaseRecord& section : sections) {
    if (!HasFormFlags(section)) entry.has_form_flags = false;
    if (!section.is_weighted) entry.weights_computed = false;
    if (section.resume_below != kNoRecord) entry.is_exhausted = false;
    entry.highest_weight = std::max(entry.highest_weight, section.highest_weight);
    entry.largest_hit_size = std::max(entry.largest_hit_size, section.largest_hit_size);
    entry.largest_hit_bytes = std::max(entry.largest_hit_bytes, section.largest_hit_bytes);
    entry.term_bytes += section.term_bytes;
    entry.term_count += section.term_count;
    entry.term_groups += section.term_groups;
    entry.estimated_total = SaturatedSum(entry.estimated_total, section.estimated_hits);
  }
  return true;
}

bool HistRecordsIndexLoad(HistHandle& handle) {
  HistReadState& read = handle.state->read;
  const HistEntry& entry = read.stored_entry;
  // The step file is opened even if the records are loaded, because HistStoredPosition reads
  // listed orders from it.
  if (!HistStepOpen(handle)) return false;
  if (read.has_records || HistIsWordResult(entry)) return true;
  const File& step = handle.state->step;
  if (!FileReadVector(step, entry.records_offset, entry.record_count, read.records) ||
      (entry.triples_offset != 0 && !HistRecordsTriplesLoad(handle))) {
    return false;
  }
  // The sections must add up to the entry's total, as positions are turned into sections by these
  // counts.
  read.has_records = HistPlaces(read.records).total() == entry.hit_total &&
                     entry.delivered_count <= entry.hit_total && entry.hit_total != UINT32_MAX;
  return read.has_records || HistDamaged(step);
}

std::optional<std::vector<HistDatabaseRecord>> HistRecordsLoad(HistHandle& handle) {
  const MutexLock lock(HistResultMutex(handle));
  const HistReadState& read = handle.state->read;
  // Only the sections of an incremental result ever change. Once loaded they are what the caller's
  // stored positions count through.
  if (handle.is_incremental && !read.has_records) {
    // The refresh overwrites the handle's entry, so sort results not yet flushed are put back
    // afterwards.
    const HistEntry wanted = handle.entry;
    if (!HistEntryRefresh(handle)) return std::nullopt;
    TakeSortWords(wanted, handle.entry);
  }
  if (!HistRecordsIndexLoad(handle)) return std::nullopt;
  return read.records;
}

std::optional<uint32_t> HistStoredPosition(HistHandle& handle, uint32_t position) {
  const HistReadState& read = handle.state->read;
  const HistEntry& entry = read.stored_entry;
  // Of 10 records, delivered position 1 is stored position 10, and 10 is 1.
  if (entry.order_offset == kReversedOrder) return entry.hit_total - position + 1;
  if (entry.order_offset == kStoredOrder) {
    // With a triple table the delivered order is by rank: a ranking of 3, 1, 2 delivers stored
    // position 3 first.
    return read.table ? read.table->ranking[position - 1] : position;
  }
  uint32_t stored = 0;
  const uint64_t offset = entry.order_offset + uint64_t{position - 1} * sizeof(stored);
  const File& step = handle.state->step;
  if (FileRead(step, offset, stored) && (IsPosition(entry, stored) || HistDamaged(step))) {
    return stored;
  }
  return std::nullopt;
}

std::optional<std::vector<uint32_t>> HistOrderLoad(HistHandle& handle) {
  std::vector<uint32_t> order;
  for (uint32_t done = 0; done < handle.state->read.stored_entry.delivered_count; ++done) {
    const std::optional<uint32_t> stored = HistStoredPosition(handle, done + 1);
    if (!stored) return std::nullopt;
    order.push_back(*stored);
  }
  return order;
}

void HistOrderGrow(std::vector<uint32_t>& order, std::span<const HistDatabaseRecord> before,
                   std::span<const HistDatabaseRecord> now) {
  if (before.size() != now.size()) return;
  const HistPlaces old_places(before);
  const HistPlaces places(now);
  const bool is_whole = order.size() == old_places.total();
  for (uint32_t& position : order) {
    if (position == 0 || position > old_places.total()) continue;
    const HistPlaces::Place place = old_places.Find(position);
    // For counts that grow from 2, 1 to 3, 2, the order 3, 1, 2 becomes 4, 1, 2, and the new
    // positions 3 and 5 are appended if it was whole. This relies on each section adding new
    // records behind its old ones.
    position = places.starts[place.section] + place.index + 1;
  }
  for (size_t i = 0; is_whole && i < now.size(); ++i) {
    for (uint32_t index = before[i].hit_count; index < now[i].hit_count; ++index) {
      order.push_back(places.starts[i] + index + 1);
    }
  }
}

bool HistStepStore(HistHandle& handle, HistEntry entry, const std::vector<uint32_t>* order) {
  std::span<const HistDatabaseRecord> records;
  if (entry.is_incremental) records = handle.state->read.records;
  // If the data cannot be written and closed, the entry is not stored and still points to the old
  // data.
  return WriteBeside(handle, entry, records, order) && HistEntryStore(handle, entry);
}

// Puts a batch at `index`, counted from 0, in the order being gathered. Batches may overlap or
// come out of sequence: a later one overwrites, and a gap is filled with 0.
bool HistStepAppendIds(HistHandle& handle, std::span<const uint32_t> positions, uint32_t index) {
  if (!HistHandleIsSound(handle)) return false;
  const MutexLock lock(handle.mutex.get());
  std::vector<uint32_t>& order = handle.state->read.new_order;
  const uint32_t total = handle.state->read.stored_entry.hit_total;
  if (index >= total) return true;
  // Cuts off what exceeds the result: with a total of 10, five positions at index 8 leave two.
  positions = positions.first(std::min<size_t>(positions.size(), total - index));
  order.resize(std::max(order.size(), index + positions.size()));
  std::copy(positions.begin(), positions.end(), order.data() + index);
  return true;
}

void HistOrderAdopt(HistHandle& handle, uint32_t count) {
  HistReadState& read = handle.state->read;
  read.new_order.resize(std::min<size_t>(read.new_order.size(), count));
  read.order_change = OrderChange::kListed;
  handle.entry.delivered_count = static_cast<uint32_t>(read.new_order.size());
  handle.entry_changed = true;
}

void HistOrderReset(HistHandle& handle, bool reversed) {
  HistReadState& read = handle.state->read;
  read.new_order.clear();
  read.order_change = reversed ? OrderChange::kReversed : OrderChange::kStored;
  handle.entry.delivered_count = handle.entry.hit_total;
  handle.entry_changed = true;
}

bool HistHandleFlush(HistHandle& handle) {
  if (!HistHandleIsSound(handle)) return false;
  if (!handle.entry_changed) return true;
  const MutexLock lock(HistResultMutex(handle));
  // On failure the change stays marked and the gathered order is kept, so that the next flush does
  // not return early.
  if (!StoreChanges(handle)) {
    HistHandleSetError(handle);
    return false;
  }
  handle.entry_changed = false;
  handle.state->read.order_change = OrderChange::kNone;
  handle.state->read.new_order = {};
  return true;
}

}  // namespace kvo
