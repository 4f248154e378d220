// Working out the new order of a stored result, on one thread or on several.
#include "order/result_sort.h"

#include <atomic>

#include "order/best_entries.h"
#include "order/sort_runs.h"
#include "order/sort_settings.h"
#include "order/sort_vector.h"

namespace kvo {
namespace {

// A longer head of the order is found faster, and within the budget, by sorting everything.
constexpr uint32_t kMostBestEntries = 16 * 1024;
constexpr uint64_t kMostBytesOverBudget = 20 * 1024 * 1024;
constexpr size_t kPlacesPerWrite = 16 * 1024;
constexpr uint32_t kPlacesPerLook = 64 * 1024;

// What the stages of one sort share. `next_section` deals the sections out to the threads and is
// atomic for that reason; it is not set back, so a ResultSort can read its sections only once.
struct ResultSort {
  HistHandle& history;
  const SortGoal& goal;
  tagHYTGROUP* group;
  Watch& watch;
  SortKeyTable table;
  std::vector<HistDatabaseRecord> sections{};
  std::vector<BoundKeys> bound{};       // for each section
  std::vector<uint32_t> first_place{};  // likewise
  std::atomic<size_t> next_section = 0;
  uint32_t total = 0;
  uint32_t sorted_count = 0;  // the length of the head of the order that is wanted
  size_t largest_entry = 0;
  size_t workers = 1;
  SortVectorWriter vector{};
};

// One thread's stretch of the new order, on its way to the history.
struct PlaceWriter {
  HistHandle& history;
  size_t index = 0;  // of the first of `places`
  std::vector<uint32_t> places{};
};

// Writes the gathered places at `index` and moves it on by their number: after 16,384 places from
// 0 the next write begins at 16,384. FinishOrder relies on this to learn the count.
bool FlushPlaces(PlaceWriter& writer) {
  const bool written =
      writer.places.empty() ||
      HistStepAppendIds(writer.history, writer.places, static_cast<uint32_t>(writer.index));
  writer.index += writer.places.size();
  writer.places.clear();
  return written;
}

// A true answer may only mean that the place is held back, so the user of a writer has to end with
// FlushPlaces or lose the last places.
bool WritePlace(PlaceWriter& writer, uint32_t place) {
  writer.places.push_back(place);
  return writer.places.size() < kPlacesPerWrite || FlushPlaces(writer);
}

bool RunAll(ResultSort& sort, size_t count, const std::function<bool(size_t)>& work) {
  return RunAllJobs(sort.group, sort.watch, count, work);
}

bool LoadSections(ResultSort& sort) {
  auto sections = HistRecordsLoad(sort.history);
  if (sections) sort.sections = std::move(*sections);
  return sections.has_value();
}

bool MakeWeightsFinal(ResultSort& sort) {
  if (!sort.goal.spec.uses_relevance || !HistWeightsArePending(sort.sections)) return true;
  const auto load = [&](size_t index) {
    return HistResultLoad(sort.history, &sort.sections[index], sort.watch);
  };
  const bool is_shared = sort.sections.size() > 1 && UsableThreads(sort.group) > 0;
  // The call for the whole result follows whether or not the sections were loaded apart. The
  // section records are then read again, because the copies held here date from before the
  // loading.
  return (!is_shared || RunAll(sort, sort.sections.size(), load)) &&
         HistResultLoad(sort.history, nullptr, sort.watch) && LoadSections(sort);
}

bool BindSections(ResultSort& sort) {
  for (const HistDatabaseRecord& section : sort.sections) {
    auto bound = SortKeysPrepare(sort.goal.spec, section, HistSectionSource(sort.history, section),
                                 sort.watch.start_time, sort.table);
    if (!bound) return false;
    sort.largest_entry = std::max(sort.largest_entry, LargestEntry(*bound));
    sort.bound.push_back(std::move(*bound));
    // Places run on through all sections: hit counts of 3, 0 and 4 give the first places 1, 4 and
    // 4 and a total of 7. Place 0 stays free.
    sort.first_place.push_back(sort.total + 1);
    sort.total += section.hit_count;
  }
  // A top count goes before the sort limit, and 0 means none: with 100 records, no top and a limit
  // of 30, the head has 30 records.
  const uint32_t limit = sort.goal.top != 0 ? sort.goal.top : sort.goal.sort_limit;
  sort.sorted_count = limit != 0 ? std::min(limit, sort.total) : sort.total;
  // Shares sorted by different threads merge into one order only if the comparison is transitive;
  // otherwise a single worker has to see every record. Workers beyond the number of sections would
  // find nothing to read.
  if (sort.table.is_transitive) {
    const size_t threads = std::min<size_t>(UsableThreads(sort.group), sort.sections.size());
    sort.workers = std::max<size_t>(threads, 1);
  }
  return true;
}

// Takes sections until none is left, and hands each batch to `take` with its keys loaded and with
// the place of its first record.
template <typename Take>
bool ReadSections(ResultSort& sort, Take take) {
  // Each pass takes the next section in one atomic step, so no two threads read the same one.
  for (size_t index = sort.next_section++; index < sort.sections.size();
       index = sort.next_section++) {
    KeyReader reader{sort.bound[index], sort.table};
    const auto visit = [&](const RecordBatch& batch) {
      return KeyReaderLoad(reader, batch) && take(reader, sort.first_place[index] + batch.index);
    };
    if (!KeyReaderOpen(reader) || !SectionWalk(sort.history, sort.sections[index],
                                               sort.goal.spec.uses_relevance, sort.watch, visit)) {
      return false;
    }
  }
  return true;
}

// Where the head of the order goes when one thread writes it.
struct HeadWriter {
  PlaceWriter places;
  std::vector<bool> is_written;  // by place, when the other records are to follow
  uint32_t count = 0;
};

HeadWriter HeadWriterOf(const ResultSort& sort) {
  // Records outside the head follow it only under a sort limit; a top count cuts them off. The
  // vector has one element more than there are records because places start at 1, and it stays
  // empty when nothing is to follow.
  const bool has_tail = sort.goal.top == 0 && sort.sorted_count < sort.total;
  return {{sort.history}, std::vector<bool>(has_tail ? size_t{sort.total} + 1 : 0)};
}

// A record that a screen drops is neither in the head nor among the records that follow it.
void DropEntry(HeadWriter& writer, const char* entry) {
  // Once marked as written, the record is passed over by FinishOrder.
  if (!writer.is_written.empty()) writer.is_written[HeadOf(entry).place] = true;
}

bool WriteEntry(ResultSort& sort, HeadWriter& writer, const char* entry) {
  const uint32_t place = HeadOf(entry).place;
  if (!writer.is_written.empty()) writer.is_written[place] = true;
  ++writer.count;
  return WritePlace(writer.places, place) && SortVectorAppend(sort.vector, entry);
}

// Lets the records that a sort limit left unsorted follow in stored order.
bool FinishOrder(HeadWriter& writer, Watch& watch, NewOrder& order) {
  for (uint32_t place = 1; place < writer.is_written.size(); ++place) {
    if (place % kPlacesPerLook == 0 && MustStop(watch)) return false;
    if (!writer.is_written[place] && !WritePlace(writer.places, place)) return false;
  }
  if (!FlushPlaces(writer.places)) return false;
  // This writer started at 0, so after the last flush its index is the number of places written.
  order.count = static_cast<uint32_t>(writer.places.index);
  return true;
}

bool SortWorkerThread(ResultSort& sort, BestEntries& best) {
  // Each worker keeps as many records as the whole head needs, since all of the best may lie in
  // the sections it takes.
  BestEntries own{.limit = sort.sorted_count};
  const bool ok = ReadSections(sort, [&](KeyReader& reader, uint32_t first_place) {
    const auto place_of = [&](size_t at) { return first_place + static_cast<uint32_t>(at); };
    BestEntriesOfferBatch(own, reader, place_of);
    return true;
  });
  best = std::move(own);
  return ok;
}

// The limited sort.
bool SortTopEntry(ResultSort& sort, NewOrder& order) {
  std::vector<BestEntries> shares(sort.workers);
  const auto gather = [&](size_t job) { return SortWorkerThread(sort, shares[job]); };
  if (!RunAll(sort, shares.size(), gather)) return false;
  // The first share takes in the others and so ends with the best `sorted_count` of all, which
  // BestEntriesEject then puts in order for writing.
  BestEntries& best = shares.front();
  for (const BestEntries& share : std::span(shares).subspan(1)) {
    for (const SortSlot& slot : share.heap) BestEntriesOffer(best, sort.table, slot);
  }
  BestEntriesEject(best, sort.table);

  HeadWriter writer = HeadWriterOf(sort);
  for (const SortSlot& slot : best.heap) {
    if (!WriteEntry(sort, writer, slot.entry)) return false;
  }
  return FinishOrder(writer, sort.watch, order);
}

// The budget counts words of key memory, as far as that and the new order together stay near its
// value in bytes.
size_t WorkerBytes(const ResultSort& sort) {
  const size_t budget = SortMemoryBudget();
  const uint64_t order_bytes = uint64_t{sort.total} * sizeof(uint32_t);
  // What the new order leaves of kMostBytesOverBudget: a million places take 4,000,000 bytes and
  // leave 16,971,520. The inner minimum keeps the unsigned difference from wrapping; from
  // 5,242,880 records on nothing is left.
  const uint64_t spare = kMostBytesOverBudget - std::min(order_bytes, kMostBytesOverBudget);
  const uint64_t allowance = std::min<uint64_t>(budget * kWordBytes, budget + spare);
  // The room for all records at their largest, which no worker can exceed, so a small result asks
  // for little memory.
  const uint64_t enough = uint64_t{sort.total} * (sort.largest_entry + sizeof(SortSlot));
  return static_cast<size_t>(std::min<uint64_t>(allowance / sort.workers, enough));
}

bool SortSliceThread(ResultSort& sort, const RunContext& context, RunBuilder& share) {
  // The builder is handed over only after its last run is finished, so a worker that fails leaves
  // its share empty.
  RunBuilder builder;
  RunBuilderStart(builder, context, WorkerBytes(sort));
  const bool ok = ReadSections(sort, [&](KeyReader& reader, uint32_t first_place) {
    for (uint32_t at = 0; at < reader.batch.ids.size(); ++at) {
      const SortSlot slot = KeyReaderBuild(reader, at, first_place + at);
      if (!RunBuilderAdd(builder, context, slot)) return false;
    }
    return true;
  });
  if (!ok || !RunBuilderFinish(builder, context)) return false;
  share = std::move(builder);
  return true;
}

bool SortMergeThread(ResultSort& sort, std::span<const SortRun* const> runs,
                     const RunContext& context, OrderRange range) {
  PlaceWriter writer{sort.history};
  const auto write = [&](const char* entry, size_t index) {
    // An empty buffer takes its position from the merge, so each thread writes into its own
    // stretch: one that starts at 5,000 flushes 16,384 places there and goes on at 21,384.
    if (writer.places.empty()) writer.index = index;
    return WritePlace(writer, HeadOf(entry).place) ? Flow::kGoOn : Flow::kFailed;
  };
  return RunsMerge(runs, context, range, write) && FlushPlaces(writer);
}

// When nothing but the whole order is wanted, each thread can merge and write a stretch of it.
bool MergeInParts(ResultSort& sort, std::span<const SortRun* const> runs, const RunContext& context,
                  NewOrder& order) {
  const std::vector<OrderRange> ranges = RunsSplit(runs, context, sort.workers);
  if (ranges.empty()) return false;
  for (const SortRun* run : runs) order.count += static_cast<uint32_t>(run->count);
  return RunAll(sort, ranges.size(),
                [&](size_t job) { return SortMergeThread(sort, runs, context, ranges[job]); });
}

Verdict Screen(const ResultSort& sort, const EntryHead& head) {
  if (!sort.goal.screen) return Verdict::kKeep;
  // Finds the last section whose first place is not above the record's. With first places 1, 4 and
  // 4, place 5 belongs to the third section; the second is empty and merely shares its start.
  const auto after = std::upper_bound(sort.first_place.begin(), sort.first_place.end(), head.place);
  return sort.goal.screen(static_cast<size_t>(after - sort.first_place.begin()) - 1, head.record);
}

bool MergeInTurn(ResultSort& sort, std::span<const SortRun* const> runs, const RunContext& context,
                 NewOrder& order) {
  HeadWriter writer = HeadWriterOf(sort);
  const auto write = [&](const char* entry, size_t) {
    const Verdict verdict = Screen(sort, HeadOf(entry));
    if (verdict == Verdict::kFailed) return Flow::kFailed;
    if (verdict == Verdict::kDrop) {
      DropEntry(writer, entry);
      return Flow::kGoOn;
    }
    // Once the head is full, a merge without a screen can stop. With one it goes on, because a
    // later record that the screen drops must still be marked, or FinishOrder would let it follow
    // the head.
    if (writer.count == sort.sorted_count) return sort.goal.screen ? Flow::kGoOn : Flow::kEnough;
    return WriteEntry(sort, writer, entry) ? Flow::kGoOn : Flow::kFailed;
  };
  return RunsMerge(runs, context, {}, write) && FinishOrder(writer, sort.watch, order);
}

bool SortAllEntries(ResultSort& sort, NewOrder& order) {
  const RunContext context{sort.table, sort.history.directory, sort.largest_entry, sort.watch};
  std::vector<RunBuilder> shares(sort.workers);
  const auto gather = [&](size_t job) { return SortSliceThread(sort, context, shares[job]); };
  if (!RunAll(sort, shares.size(), gather)) return false;
  // The pointers lead into `shares`, whose runs must stay where they are until the merge ends.
  std::vector<const SortRun*> runs;
  for (const RunBuilder& share : shares) {
    for (const SortRun& run : share.runs) runs.push_back(&run);
  }
  // Threads can write stretches of places by position, but vector entries are appended in order,
  // and with a screen a record's position depends on how many were dropped before it. Both need
  // the merge in turn, as does a head shorter than the whole.
  const bool is_plain =
      !sort.goal.screen && !sort.goal.writes_vector && sort.sorted_count == sort.total;
  return is_plain ? MergeInParts(sort, runs, context, order)
                  : MergeInTurn(sort, runs, context, order);
}

bool StartVector(ResultSort& sort, NewOrder& order) {
  return !sort.goal.writes_vector || (TempFileMake(order.vector, sort.history.directory) &&
                                      SortVectorCreate(sort.vector, order.vector.path,
                                                       sort.table.keys.size(), sort.sorted_count));
}

}  // namespace

bool SortIntoNewOrder(HistHandle& history, const SortGoal& goal, tagHYTGROUP* group, Watch& watch,
                      NewOrder& order) {
  // Without a mutex in the history the thread group is left out, and the work stays on one thread.
  ResultSort sort{history, goal, history.mutex ? group : nullptr, watch, SortKeyTableOf(goal.spec)};
  if (!LoadSections(sort) || !MakeWeightsFinal(sort) || !BindSections(sort)) return false;
  order.by_relevance = goal.spec.uses_relevance;
  // An empty result succeeds without a vector being started.
  if (sort.total == 0) return true;

  // The best entries alone are enough for a short head: 100 of 50,000 records go this way, 16,384
  // do not. A screen rules it out, because records that should move up for dropped ones would
  // already have been turned away.
  const bool is_limited =
      !goal.screen && sort.sorted_count < std::min(sort.total, kMostBestEntries);
  return StartVector(sort, order) &&
         (is_limited ? SortTopEntry(sort, order) : SortAllEntries(sort, order)) &&
         SortVectorClose(sort.vector, history.entry.highest_weight);
}

}  // namespace kvo
