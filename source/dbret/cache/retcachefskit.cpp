#include "cache/retcachefskit.h"

#include <algorithm>
#include <cstring>

#include "base/avl_tree.h"
#include "history/handle_state.h"
#include "history/result_files.h"
#include "store/cache_file.h"
#include "store/retcachefs.h"
#include "store/running_part.h"

namespace kvo {
namespace {

constexpr size_t kIndexCapacity = 256;

// A result as it was when its request ended. Its memory files are sealed, so that whatever happens
// to it afterwards happens to other files.
struct QueryIndexRecord {
  struct SealedFile {
    std::string kind;
    MemFileRef file;
  };

  uint32_t user = 0;
  HistEntry entry;
  Report report;
  std::vector<SealedFile> files;  // the step file, then the sections
};

// A record never changes, and outlives its place in the index while somebody copies from it.
using RecordPtr = std::shared_ptr<const QueryIndexRecord>;

struct QueryIndex {
  Mutex mutex;  // guards the rest
  AvlTree<Digest, RecordPtr> records;
  std::vector<Digest> by_age;  // the oldest first
};

// A shut drops the index while requests may still use it; each holds its own reference.
// Made when first used, so that loading the library runs nothing.
RunningPart<QueryIndex>& RunningIndex() {
  static RunningPart<QueryIndex> slot;
  return slot;
}

RecordPtr QueryIndexFind(QueryIndex& index, const Digest& key) {
  const MutexLock lock(index.mutex.get());
  const RecordPtr* record = index.records.Find(key);
  return record != nullptr ? *record : nullptr;
}

void QueryIndexRemove(QueryIndex& index, Digest key) {
  const MutexLock lock(index.mutex.get());
  if (index.records.Erase(key)) std::erase(index.by_age, key);
}

void Remember(QueryIndex& index, const Digest& key, RecordPtr record) {
  const MutexLock lock(index.mutex.get());
  QueryIndexRemove(index, key);
  if (index.by_age.size() == kIndexCapacity) QueryIndexRemove(index, index.by_age.front());
  index.records.Insert(key, std::move(record));
  index.by_age.push_back(key);
}

// Of a search in which no source failed, so that it has neither prompts nor classes.
Report ReportCopy(const tagYKS_RETReport& original) {
  Report copy = ReportAllocate(static_cast<size_t>(original.entry_count));
  copy->hits = original.hits;
  copy->positions = original.positions;
  if (original.values != nullptr) ReportAllotValues(*copy, original.value_count);
  std::copy_n(original.values, copy->value_count, copy->values);
  for (int32_t i = 0; i < original.entry_count; ++i) {
    double* values = copy->entries[i].values;
    copy->entries[i] = original.entries[i];
    copy->entries[i].values = values;
    std::copy_n(original.entries[i].values, copy->value_count, values);
  }
  return copy;
}

// Null when some of its files are not memory files.
RecordPtr MakeRecord(uint32_t user, const tagYKS_RETReport& report) {
  const HistHandlePtr result = HistHandleOpen(user, report.result);
  if (!result) return nullptr;
  QueryIndexRecord record{user, result->entry, ReportCopy(report)};
  for (uint32_t section = 0; section <= result->entry.highest_section; ++section) {
    std::string kind = section == 0 ? kStepKind : SectionKind(static_cast<uint16_t>(section));
    const std::shared_ptr<MemFile> file = MemFileSeal(HistFilePath(*result, report.result, kind));
    if (!file) return nullptr;
    record.files.push_back({std::move(kind), file});
  }
  return std::make_shared<QueryIndexRecord>(std::move(record));
}

// Replacing the result, or giving it another order, changes its entry or its step file.
bool IsUnchanged(HistHandle& result, const QueryIndexRecord& record) {
  if (!HistEntryRefresh(result) || !HistStepOpen(result)) return false;
  const File& step = result.state->step;
  const std::shared_ptr<MemFile> sealed = record.files.front().file.lock();
  if (!sealed || sealed != OpsOf(step).memory_file(step.get()).lock()) return false;
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): byte for byte, as stored
  return std::memcmp(&result.entry, &record.entry, sizeof(HistEntry)) == 0;
}

// The memory files are shared; only a sort vector, which is on disk, is really copied.
bool HistResultCopy(const QueryIndexRecord& record, const HistHandle& history) {
  const HistHandlePtr result = HistHandleOpen(record.user, record.entry.number);
  if (!result) return false;
  const MutexLock lock(HistResultMutex(*result));
  if (!IsUnchanged(*result, record)) return false;

  const auto new_path = [&](std::string_view kind) {
    return HistFilePath(history, history.new_number, kind);
  };
  for (const auto& [kind, ref] : record.files) {
    std::shared_ptr<MemFile> file = ref.lock();
    if (!file || !MemFileRegister(new_path(kind), std::move(file))) return false;
  }
  const std::string vector_kinds[] = {VectorTableKind(record.entry.vector_pair),
                                      VectorDataKind(record.entry.vector_pair)};
  const size_t vector_files = std::min<size_t>(record.entry.vector_files, std::size(vector_kinds));
  for (const std::string& kind : std::span(vector_kinds).first(vector_files)) {
    const File vector = HistFileOpen(*result, kind, Y_FILE_READ);
    if (!vector || !CacheFileCopy(vector, FileCreate(DiskFileOps(), new_path(kind)))) return false;
  }
  return true;
}

}  // namespace

void QueryIndexStart() {
  std::shared_ptr<QueryIndex> index(new QueryIndex{.mutex = Mutex(OrUnwind(Y_CreateCritMutex()))});
  index->by_age.reserve(kIndexCapacity);
  RunningIndex().Set(std::move(index));
}

void QueryIndexClose() { RunningIndex().Set(nullptr); }

bool QueryIndexAnswer(const Digest& key, const SearchPlan& plan, HistHandle& history,
                      Report& report) {
  const std::shared_ptr<QueryIndex> index = RunningIndex().Get();
  const RecordPtr record = index ? QueryIndexFind(*index, key) : nullptr;
  if (!record) return true;
  if (!Quietly([&] { return HistResultCopy(*record, history); })) {
    QueryIndexRemove(*index, key);
    HistStemDelete(history.directory, history.state->build.stem);
    return true;
  }
  report = ReportCopy(*record->report);
  return HistEntryCommit(history, record->entry, plan.request.history_mode, *report);
}

void QueryIndexInsert(const Digest& key, const HistHandle& history,
                      const tagYKS_RETReport& report) {
  const std::shared_ptr<QueryIndex> index = RunningIndex().Get();
  if (!index) return;
  Quietly([&] {
    if (RecordPtr record = MakeRecord(history.user, report)) {
      Remember(*index, key, std::move(record));
    }
  });
}

}  // namespace kvo
