// Reading the runs of a full sort back, merged into one order.
#include "order/sort_runs.h"

namespace kvo {
namespace {

constexpr size_t kReadBytes = 16 * 1024;
constexpr size_t kAllReadBytes = 4 * 1024 * 1024;  // of all runs and threads together
constexpr size_t kLeastMarksPerPart = 4;
constexpr size_t kPrefetchDistance = 8;

// `current.entry` is the run's own pointer when the run is in memory; for a file it points into
// `buffer` and holds only until the next Refill.
struct RunReader {
  const SortRun* run;
  size_t index = 0;  // of `current` in the run
  SortSlot current{};
  // Of a file: `buffer` holds the bytes before `offset`, of which those from `at` on are unread.
  std::vector<char> buffer{};
  size_t at = 0;
  uint64_t offset = 0;
};

// Fetch refills with less than one largest entry unread, so away from the file's end a read stays
// above kReadBytes: with a largest entry of 300 bytes and 299 unread, it asks for 16384 + 300 -
// 299 = 16385.
size_t BufferBytes(const RunContext& context) { return kReadBytes + context.largest_entry; }

bool Refill(RunReader& reader, const RunContext& context) {
  const SortRun& run = *reader.run;
  std::vector<char>& buffer = reader.buffer;
  // Moves the unread bytes, perhaps half an entry, to the front so that the read completes them;
  // pointers into the buffer are void from here on.
  buffer.erase(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(reader.at));
  reader.at = 0;
  const size_t kept = buffer.size();
  const auto size = static_cast<size_t>(
      std::min<uint64_t>(BufferBytes(context) - kept, run.file_size - reader.offset));
  buffer.resize(kept + size);
  // Merges of other ranges read the same run through the same file, so the lock is held until the
  // read has returned.
  const MutexLock lock(run.file_mutex.get());
  return FileReadArray(run.file, std::exchange(reader.offset, reader.offset + size),
                       std::span(buffer).subspan(kept));
}

bool IsDone(const RunReader& reader) { return reader.index == reader.run->count; }

// Makes the entry at the reader's index its current one, unless the run has ended.
bool Fetch(RunReader& reader, const RunContext& context) {
  const SortRun& run = *reader.run;
  if (IsDone(reader)) return true;
  if (!run.file) {
    reader.current = run.slots[reader.index];
    __builtin_prefetch(run.slots[std::min(reader.index + kPrefetchDistance, run.count - 1)].entry);
    return true;
  }
  // An entry's length stands in its head, which may itself be cut off, so the test is against the
  // largest entry. Once the whole file is buffered, fewer bytes are still whole entries.
  const bool may_be_cut = reader.buffer.size() - reader.at < context.largest_entry;
  if (may_be_cut && reader.offset < run.file_size && !Refill(reader, context)) return false;
  reader.current = SlotOf(context.table, &reader.buffer[reader.at]);
  reader.at += EntryBytes(reader.current.entry).size();
  return true;
}

// Needs a reader that has not ended. Past the last entry `current` keeps its old value, so IsDone
// must be asked before it is used.
bool Advance(RunReader& reader, const RunContext& context) {
  ++reader.index;
  return Fetch(reader, context);
}

// Goes to the first entry that does not sort before `first`.
bool Seek(RunReader& reader, const RunContext& context, const char* first) {
  if (first == nullptr) return Fetch(reader, context);
  const SortsBefore before{context.table};
  const SortSlot wanted = SlotOf(context.table, first);
  const std::vector<SortRun::Mark>& marks = reader.run->marks;
  const auto is_before = [&](const SortRun::Mark& mark) {
    return before(SlotOf(context.table, mark.entry.data()), wanted);
  };
  // The last mark that sorts before `first`, or mark 0 when no later one does. If marks 1 and 2
  // sort before it and mark 3 does not, reading starts at entry 2 * kMarkSpacing and walks on.
  const auto start = std::partition_point(marks.begin() + 1, marks.end(), is_before) - 1;
  reader.index = static_cast<size_t>(start - marks.begin()) * kMarkSpacing;
  reader.offset = start->offset;
  bool ok = Fetch(reader, context);
  while (ok && !IsDone(reader) && before(reader.current, wanted)) ok = Advance(reader, context);
  return ok;
}

// Lets the top of a heap, in which each reader comes before its two children, sink to its place.
void SiftDown(std::span<RunReader*> heap, const SortsBefore& before) {
  for (size_t at = 0, child = 1; child < heap.size(); at = child, child = 2 * at + 1) {
    // Adds 1, and so picks the right child, when that sorts before the left one: below place 1 the
    // choice is between 3 and 4.
    if (child + 1 < heap.size()) child += before(heap[child + 1]->current, heap[child]->current);
    if (!before(heap[child]->current, heap[at]->current)) return;
    std::swap(heap[at], heap[child]);
  }
}

bool Drain(std::vector<RunReader*>& heap, size_t index, const RunContext& context, const char* end,
           const EntrySink& sink) {
  const SortsBefore before{context.table};
  const SortSlot bound = end != nullptr ? SlotOf(context.table, end) : SortSlot{};
  // The standard heap keeps its greatest element in front, so the arguments are swapped to have
  // the earliest entry there, as SiftDown expects.
  std::make_heap(heap.begin(), heap.end(),
                 [&](RunReader* a, RunReader* b) { return before(b->current, a->current); });
  for (; !heap.empty(); ++index) {
    RunReader& top = *heap.front();
    // The bound itself is left out: it is the `first` of the next range, whose Seek stops right at
    // it.
    if (end != nullptr && !before(top.current, bound)) break;
    if (index % kMarkSpacing == 0 && MustStop(context.watch)) return false;
    if (const Flow flow = sink(top.current.entry, index); flow != Flow::kGoOn) {
      return flow == Flow::kEnough;
    }
    if (!Advance(top, context)) return false;
    if (IsDone(top)) {
      heap.front() = heap.back();
      heap.pop_back();
    }
    SiftDown(heap, before);
  }
  return true;
}

}  // namespace

std::vector<OrderRange> RunsSplit(std::span<const SortRun* const> runs, const RunContext& context,
                                  size_t parts) {
  std::vector<SortSlot> samples;
  // Starts at 1 so that the division below holds when no run is in a file.
  size_t read_bytes = 1;
  for (const SortRun* run : runs) {
    if (run->file) read_bytes += BufferBytes(context);
    for (const SortRun::Mark& mark : run->marks) {
      samples.push_back(SlotOf(context.table, mark.entry.data()));
    }
  }
  // With 10 marks, at most 10 / 4 = 2 parts are made. The result may be 0, which still gives the
  // one range without bounds; an empty answer thus means that the sort was stopped.
  parts = std::min({parts, samples.size() / kLeastMarksPerPart, kAllReadBytes / read_bytes});
  if (parts > 1 && !SortSlots(context.table, samples, context.watch)) return {};

  std::vector<OrderRange> ranges(1);
  for (size_t part = 1; part < parts; ++part) {
    // Cuts at even steps through the sorted marks: 12 samples in 3 parts give samples 4 and 8. The
    // cuts point at the marks' bytes, which must outlive the ranges.
    const char* cut = samples[samples.size() * part / parts].entry;
    ranges.back().end = cut;
    ranges.push_back({.first = cut});
  }
  return ranges;
}

bool RunsMerge(std::span<const SortRun* const> runs, const RunContext& context, OrderRange range,
               const EntrySink& sink) {
  std::vector<RunReader> readers;
  // All readers are in place before the heap takes their addresses, since a growing vector would
  // move them.
  for (const SortRun* run : runs) readers.push_back({run});
  std::vector<RunReader*> heap;
  size_t index = 0;
  for (RunReader& reader : readers) {
    if (!Seek(reader, context, range.first)) return false;
    // The entries skipped in each run add up to the place of the range's first entry in the whole
    // order: skipping 100 and 250 makes it 350.
    index += reader.index;
    if (!IsDone(reader)) heap.push_back(&reader);
  }
  return Drain(heap, index, context, range.end, sink);
}

}  // namespace kvo
