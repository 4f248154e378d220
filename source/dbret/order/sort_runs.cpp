// Making the runs of a full sort.
#include "order/sort_runs.h"

#include "order/temp_file.h"

namespace kvo {
namespace {

// A builder with this many runs merges them into one before it spills again, which bounds its open
// files.
constexpr size_t kMostRuns = 8;
constexpr size_t kWriteBytes = 64 * 1024;

// A run being written. `run.file_size` includes the bytes still in `pending`, so it is the offset
// at which the next entry will lie.
struct RunWriter {
  SortRun run;
  std::vector<char> pending;
};

// The file is opened before its name is deleted; from then on only the handle keeps it alive.
bool RunWriterOpen(RunWriter& writer, const std::string& directory) {
  writer.run.file_mutex.reset(OrUnwind(Y_CreateCritMutex()));
  TempFile name;
  if (!TempFileMake(name, directory)) return false;
  writer.run.file = FileOpen(DiskFileOps(), name.path, Y_FILE_UPDATE);
  return writer.run.file && TempFileDelete(name);
}

bool RunWriterFlush(RunWriter& writer) {
  const bool written = FileWriteBytes(writer.run.file, std::as_bytes(std::span(writer.pending)));
  writer.pending.clear();
  return written;
}

// Must come before the entry's bytes are added to `file_size`. In a run in memory that stays 0,
// and so do the offsets of its marks.
void MarkEntry(SortRun& run, const char* entry) {
  const std::span<const char> bytes = EntryBytes(entry);
  run.marks.push_back({{bytes.begin(), bytes.end()}, run.file_size});
}

bool RunWriterAdd(RunWriter& writer, const char* entry) {
  const std::span<const char> bytes = EntryBytes(entry);
  // Marks entries 0, 1024, 2048 and so on, so a run that is not empty has at least one mark.
  if (writer.run.count++ % kMarkSpacing == 0) MarkEntry(writer.run, entry);
  writer.run.file_size += bytes.size();
  writer.pending.insert(writer.pending.end(), bytes.begin(), bytes.end());
  return writer.pending.size() < kWriteBytes || RunWriterFlush(writer);
}

bool RunWriterClose(RunWriter& writer, std::vector<SortRun>& runs) {
  if (!RunWriterFlush(writer) || !FileFlush(writer.run.file)) return false;
  runs.push_back(std::move(writer.run));
  return true;
}

// The slots in use are the last `slot_count` of the memory; they are sorted in place while the
// entries stay where they are.
std::optional<std::span<SortSlot>> SortMemory(RunBuilder& builder, const RunContext& context) {
  const auto slots = std::span(builder.memory.get(), builder.capacity).last(builder.slot_count);
  if (!SortSlots(context.table, slots, context.watch)) return std::nullopt;
  return slots;
}

bool MergeIntoOne(std::vector<SortRun>& runs, const RunContext& context) {
  // `merged` owns the old runs while `sources` points into it, and closes them on return. After a
  // failure `runs` is empty.
  const std::vector<SortRun> merged = std::exchange(runs, {});
  std::vector<const SortRun*> sources;
  for (const SortRun& run : merged) sources.push_back(&run);
  RunWriter writer;
  const auto write = [&](const char* entry, size_t) {
    return RunWriterAdd(writer, entry) ? Flow::kGoOn : Flow::kFailed;
  };
  return RunWriterOpen(writer, context.directory) && RunsMerge(sources, context, {}, write) &&
         RunWriterClose(writer, runs);
}

// Empties the memory into a new run. The counters are reset only once all entries are written,
// because the slots point into that memory.
bool Spill(RunBuilder& builder, const RunContext& context) {
  if (builder.runs.size() == kMostRuns && !MergeIntoOne(builder.runs, context)) return false;
  const std::optional<std::span<SortSlot>> slots = SortMemory(builder, context);
  RunWriter writer;
  if (!slots || !RunWriterOpen(writer, context.directory)) return false;
  for (size_t at = 0; at < slots->size(); ++at) {
    if (at % kMarkSpacing == 0 && at != 0 && MustStop(context.watch)) return false;
    if (!RunWriterAdd(writer, (*slots)[at].entry)) return false;
  }
  builder.entry_bytes = builder.slot_count = 0;
  return RunWriterClose(writer, builder.runs);
}

}  // namespace

void RunBuilderStart(RunBuilder& builder, const RunContext& context, size_t bytes) {
  // The two extra slots cover the rounding of the division and the entry's own slot, so the
  // largest entry fits an empty builder. If a slot took 16 bytes, an entry of 100 would give 8
  // slots, 128 bytes for the 116 needed.
  builder.capacity = std::max(bytes, context.largest_entry) / sizeof(SortSlot) + 2;
  builder.memory = std::make_unique_for_overwrite<SortSlot[]>(builder.capacity);
}

bool RunBuilderAdd(RunBuilder& builder, const RunContext& context, SortSlot slot) {
  const std::span<const char> bytes = EntryBytes(slot.entry);
  // The free bytes between the entries, growing up, and the slots, growing down.
  const size_t room = (builder.capacity - builder.slot_count) * sizeof slot - builder.entry_bytes;
  if (bytes.size() + sizeof slot > room && !Spill(builder, context)) return false;
  char* entry = reinterpret_cast<char*>(builder.memory.get()) + builder.entry_bytes;
  std::memcpy(entry, bytes.data(), bytes.size());
  builder.entry_bytes += bytes.size();
  // With a capacity of 100 the first slot is number 99 and the second 98.
  builder.memory[builder.capacity - ++builder.slot_count] = {slot.prefix, entry};
  return true;
}

// This run is not written out: its slots and entries stay in the builder's memory, so the builder
// must outlive it and take no more entries.
bool RunBuilderFinish(RunBuilder& builder, const RunContext& context) {
  if (builder.slot_count == 0) return true;
  const std::optional<std::span<SortSlot>> slots = SortMemory(builder, context);
  if (!slots) return false;
  SortRun run{.count = builder.slot_count, .slots = *slots};
  for (size_t at = 0; at < run.count; at += kMarkSpacing) MarkEntry(run, run.slots[at].entry);
  builder.runs.push_back(std::move(run));
  return true;
}

}  // namespace kvo
