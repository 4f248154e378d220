/*
 * Brings an incremental result up to a delivered position, by searching for more records, by
 * sorting more of those found, or both. HistResultExtend works out how much is missing; Extend
 * then resumes the unfinished sections, sorts the next pages and stores the outcome last. The new
 * entry is built in a copy, but the handle's loaded records change in place, so a failure marks
 * them for loading again.
 */
#include "history/extend.h"

#include <algorithm>

#include "history/backend.h"
#include "history/request_file.h"
#include "history/result_files.h"
#include "history/section_build.h"
#include "history/section_form.h"
#include "history/step.h"
#include "order/entry_sort.h"
#include "request/rebuild.h"

namespace kvo {
namespace {

// The search keeps a little ahead of the reader, who then learns in time that it has ended.
constexpr uint32_t kLookAhead = 2;
constexpr uint32_t kLongestStride = 10240;
constexpr size_t kTriplesPerRead = 4096;

std::unique_ptr<StoredRequest> RequestOf(HistHandle& handle) {
  // The lock covers both the check and the read. Eviction needs it too, so the file cannot go in
  // between.
  const MutexLock lock(handle.state->user->mutex.get());
  if (handle.state->read.result->is_gone) {
    HistNotFoundRaise(handle.entry.number);
    return nullptr;
  }
  return HistDescRead(HistFilePath(handle, handle.entry.number, kRequestKind));
}

std::unique_ptr<RebuiltQuery> HistRequestRebuild(HistHandle& handle, const StoredRequest& stored,
                                                 const HistDatabaseRecord& record) {
  return QueryRebuild(stored.request, record.view, record.database, handle);
}

// Sections are resumed in stored order, a later one only once the earlier has ended, which
// `resume_below` shows by kNoRecord. With 52 missing, a first section that ends after 30 more
// leaves 22 for the next. Running out of sections is a success too: the result is then shorter
// than asked.
bool SearchOn(HistHandle& handle, const StoredRequest& stored, uint32_t missing) {
  for (HistDatabaseRecord& record : handle.state->read.records) {
    if (record.resume_below == kNoRecord) continue;
    if (!HistSectionIsCurrent(record)) return false;
    const std::unique_ptr<RebuiltQuery> query = HistRequestRebuild(handle, stored, record);
    File file = query ? HistSectOpen(handle, record, Y_FILE_UPDATE) : nullptr;
    const uint32_t before = record.hit_count;
    if (!file || !HistSectResume(*query->root, record, file, missing) ||
        !FileWrite(file, 0, record) || !FileClose(file)) {
      return false;
    }
    missing -= std::min(missing, record.hit_count - before);
    if (missing == 0 || record.resume_below != kNoRecord) break;
  }
  return true;
}

// Offers the records at ascending stored positions, each with its position as its place.
bool OfferToSort(HistHandle& handle, std::span<const uint32_t> positions, SortWork& work,
                 Watch& watch) {
  const std::vector<HistDatabaseRecord>& records = handle.state->read.records;
  const HistPlaces places(records);
  HistCursor cursor{handle};
  std::vector<HistTriple> block(kTriplesPerRead);
  std::vector<HistTriple> offered;
  // A read stays in one section and takes up to 4096 records, of which only the listed positions
  // are offered. For 3, 5 and 9000 in a long section, the first read covers 3 to 4098 and offers
  // two, and the next starts at 9000.
  for (; !positions.empty(); positions = positions.subspan(offered.size())) {
    const uint32_t first = positions.front();
    const HistPlaces::Place place = places.Find(first);
    cursor.record = records[place.section];
    const std::optional<size_t> count = HistCursorRead(cursor, place.index, block, true);
    if (!count) return false;
    offered.clear();
    for (const uint32_t position : positions) {
      if (position - first >= *count) break;
      offered.push_back(block[position - first]);
      offered.back().place = position;
    }
    if (!SortWorkAddEntries(work, cursor.record, offered, watch)) return false;
  }
  return true;
}

// Each page of the order is the best of all that was found and is on no earlier page.
bool SortOn(HistHandle& handle, const StoredRequest& stored, uint32_t position, HistEntry& entry,
            std::vector<uint32_t>& order) {
  const auto query = HistRequestRebuild(handle, stored, handle.state->read.records.front());
  if (!query) return false;
  if (!query->plan.in_search_sort) return Fail(ErrorCode::kDamagedResult);
  tagYKS_SortDBRec request = *query->plan.in_search_sort;
  const std::span<uint32_t> pool = std::span(order).subspan(entry.sorted_count);
  const uint64_t page = std::max(request.top, 1u);
  // Rounds up to whole pages: with a page of 50, 100 sorted and position 230, (130 + 49) / 50
  // gives 3 pages, so 150 more are sorted. WantsSort has made sure that the position lies beyond
  // the sorted part, or the subtraction would wrap.
  const uint64_t pages = (position - entry.sorted_count + page - 1) / page;
  request.top = static_cast<uint32_t>(std::min<uint64_t>(pages * page, pool.size()));
  // OfferToSort needs ascending positions. `pool` is a view into `order`, so this reorders the
  // tail itself, and the view must not be used after the resize below.
  std::sort(pool.begin(), pool.end());

  const std::shared_ptr<SortWork> work = SortWorkBuild(request, query->plan.user, true);
  if (!work || !OfferToSort(handle, pool, *work, query->plan.watch)) return false;
  handle.entry = entry;
  const auto sorted = SortWorkFinish(*work, handle, entry.number, entry.sorted_count);
  if (!sorted) return false;
  order.resize(entry.sorted_count);
  for (const HistTriple& triple : sorted->best) order.push_back(triple.place);
  entry.sorted_count = static_cast<uint32_t>(order.size());
  order.insert(order.end(), sorted->rest.begin(), sorted->rest.end());
  entry.sorted_by_relevance = sorted->by_relevance;
  entry.vector_files = std::max(entry.vector_files, sorted->vector_files);
  return true;
}

bool WantsSort(const HistEntry& entry, uint32_t position) {
  return entry.has_sort && entry.sorted_count < std::min(position, entry.delivered_count);
}

bool Extend(HistHandle& handle, uint32_t position, uint32_t missing) {
  HistReadState& read = handle.state->read;
  HistEntry entry = read.stored_entry;
  // The sizes before the search are needed because a section that grows moves the stored positions
  // of those behind it.
  const std::vector<HistDatabaseRecord> before = read.records;
  std::optional<std::vector<uint32_t>> order;
  if ((entry.has_sort || HasListedOrder(entry)) && !(order = HistOrderLoad(handle))) return false;
  const std::unique_ptr<StoredRequest> stored = RequestOf(handle);
  if (!stored) return false;

  if (missing > 0) {
    if (!SearchOn(handle, *stored, missing) || !HistRecordsSum(read.records, entry)) return false;
    entry.delivered_count = entry.hit_total;
    if (order) HistOrderGrow(*order, before, read.records);
  }
  // Tested again, since records just found raise `delivered_count`. `order` has a value here
  // because `has_sort` made it load.
  if (WantsSort(entry, position) && !SortOn(handle, *stored, position, entry, *order)) return false;
  return HistStepStore(handle, entry, order ? &*order : nullptr);
}

}  // namespace

bool HistResultExtend(HistHandle& handle, uint32_t position) {
  HistReadState& read = handle.state->read;
  const HistEntry& entry = read.stored_entry;
  // A sort that kept only the best records has closed the result.
  const bool can_grow = !entry.is_exhausted && entry.delivered_count == entry.hit_total;
  uint32_t missing = 0;
  if (can_grow && position >= entry.hit_total) {
    if (position - entry.hit_total > kLongestStride - kLookAhead) {
      return Fail(ErrorCode::kBeyondResult);
    }
    // With 100 found, position 150 asks for 52. The check above caps this at 10240.
    missing = position - entry.hit_total + kLookAhead;
  }
  if (missing == 0 && !WantsSort(entry, position)) return true;

  ScopeExit forget_progress([&] {
    read.has_records = false;
    handle.entry = read.stored_entry;
  });
  if (!Extend(handle, position, missing)) return false;
  forget_progress.Dismiss();
  return true;
}

}  // namespace kvo
