// Filling the cache with a source's records before anybody asks for them.
#include <algorithm>

#include "base/guards.h"
#include "base/text.h"
#include "cache/cache.h"
#include "cache/cache_running.h"
#include "cache/record_data.h"
#include "store/budget.h"

namespace kvo {
namespace {

constexpr int32_t kLoaded = 1;
// Nothing was read, because the cache is not running or gave no handle. ViewLoad goes on to the
// next member after this answer, but not after a failure.
constexpr int32_t kNotCached = 0;
constexpr int32_t kLoadFailed = -1;

constexpr char kRecordData[] = "DATA";
constexpr uint32_t kWhole = 100;  // percent
constexpr size_t kBatchSize = 1024;

struct Progress {
  // False when the host wants no more.
  bool Tell(uint32_t code, uintptr_t a = 0, uintptr_t b = 0) const {
    // Without a callback there is nobody to stop the load, so it goes on.
    return callback == nullptr || callback(argument, code, a, b) != 0;
  }

  YKF_LoadCallback callback;
  void* argument;
};

struct Load {
  tagYKS_DATADesc& data;
  std::span<const uint32_t> columns;
  std::shared_ptr<CacheDataHandle> cache;  // null once the load has had its share
  RecordId last_record = kNoRecord;
  uint32_t read_count = 0;
  uint32_t cached_count = 0;
};

// Reads up to `limit` more records, and answers how many there were. Half of the cache is left for
// what is really asked for: beyond that, reading only warms the kernel.
std::optional<size_t> ReadBatch(Load& load, size_t limit) {
  RecordId records[kBatchSize];
  size_t count = 0;
  for (int ok = 1; count < std::min(limit, kBatchSize); ++count) {
    records[count] =
        YKF_GetDBDataNextID(&load.data, load.last_record, YKF_GetDBDataMaxID(&load.data), &ok);
    if (!ok) return std::nullopt;
    if (records[count] == kNoRecord) break;
    load.last_record = records[count];
  }
  // Checked before each batch, so the cache can pass the half by what one batch adds. A handle let
  // go is not opened again, and CacheDataRead then takes its values from the kernel.
  if (cache_budget.total >= cache_budget.configured / 2 || !CacheHasRoom()) load.cache.reset();
  // These are thrown away: the load wants only the copies that CacheDataRead stores on the way.
  tagYKS_DATAValue values[kBatchSize];
  for (const uint32_t column : load.columns) {
    if (!CacheDataRead(load.cache.get(), load.data, column, {records, count}, values)) {
      return std::nullopt;
    }
  }
  load.read_count += static_cast<uint32_t>(count);
  // Stands still once the handle is gone. If that happens after 3072 records, this stays 3072
  // while `read_count` goes on.
  if (load.cache) load.cached_count = load.read_count;
  return count;
}

bool ReadAll(Load& load, const Progress& progress) {
  // The added 1 keeps the step from being 0 and the reported percentage below 100 for the counted
  // records. With 250 records the step is 3, and the last report is 83, after record 249.
  const uint32_t step = YKF_GetDBDataCount(&load.data) / kWhole + 1;
  // The limit makes some batch end exactly on each multiple of the step, or the test below would
  // miss it. With a step of 25001, 24 batches of 1024 are followed by one of 425.
  while (const std::optional<size_t> count = ReadBatch(load, step - load.read_count % step)) {
    // Has to come before the report, or an end that falls on a multiple of the step would be told
    // twice.
    if (*count == 0) return true;
    if (load.read_count % step == 0 && !progress.Tell(YKS_LOAD_PROGRESS, load.read_count / step)) {
      return Fail(ErrorCode::kInterrupted);
    }
  }
  return false;
}

int32_t CacheSourceLoad(const tagYKS_DatabaseDict& database, const Progress& progress) {
  const auto columns = CachedColumns(database);
  if (!columns) return kLoadFailed;
  if (columns->empty()) return kLoaded;
  const DataHandle data(YKF_OpenDBData(database.id));
  if (!data) return kLoadFailed;
  // Declared after `data`, so that the cache handle goes before the records it was opened on.
  Load load{*data, *columns, CacheDataOpen(*data, *columns)};
  if (!load.cache) return kNotCached;

  progress.Tell(YKS_LOAD_BEGIN, reinterpret_cast<uintptr_t>(&database),
                reinterpret_cast<uintptr_t>(kRecordData));
  if (!ReadAll(load, progress)) return kLoadFailed;
  progress.Tell(YKS_LOAD_PROGRESS, kWhole, load.cached_count);
  return kLoaded;
}

// A column's index is the kernel's to keep, so naming one loads nothing.
int32_t CacheDbLoad(const tagYKS_DatabaseDict& database, const std::string& column,
                    const Progress& progress) {
  tagYKS_ColumnDict found;
  const uint32_t id = column.empty() ? database.default_column : 0;
  // A real column goes first, even if it has the name that otherwise asks for the record data.
  if (YKF_GetColumnDict(database.id, id, column.c_str(), &found)) return kLoaded;
  if (!EqualsIgnoringCase(column, kRecordData)) return kLoadFailed;
  // The failed lookup was only a question, so its error must not stay behind.
  Y_ClearError();
  return CacheSourceLoad(database, progress);
}

// Takes the members up to the first 0 and stops at a failure; otherwise the answer is that of the
// last member.
int32_t ViewLoad(const tagYKS_ViewDict& view, const std::string& column, const Progress& progress) {
  int32_t outcome = kLoaded;
  for (const uint32_t member : view.members) {
    if (member == 0 || outcome == kLoadFailed) break;
    tagYKS_DatabaseDict database;
    if (!YKF_GetDatabaseDict(member, nullptr, nullptr, &database)) return kLoadFailed;
    outcome = CacheDbLoad(database, column, progress);
    progress.Tell(YKS_LOAD_MEMBER_DONE);
  }
  return outcome;
}

}  // namespace

int32_t CacheLoad(const tagYKS_RETSource* source, const char* column, YKF_LoadCallback callback,
                  void* argument) {
  if (!CacheRunning()) return kNotCached;
  if (source == nullptr) {
    Fail(ErrorCode::kBadArgument, "source");
    return kLoadFailed;
  }
  const std::string name(FieldText(source->name));
  const std::string owner(FieldText(source->owner_name));
  const std::string wanted(TextOf(column));
  const Progress progress{callback, argument};
  if (tagYKS_ViewDict view; YKF_GetViewDict(0, name.c_str(), owner.c_str(), &view)) {
    return ViewLoad(view, wanted, progress);
  }
  // As a name that is no view may still be a database, the error of the first lookup is dropped.
  Y_ClearError();
  tagYKS_DatabaseDict database;
  if (!YKF_GetDatabaseDict(0, name.c_str(), owner.c_str(), &database)) return kLoadFailed;
  return CacheDbLoad(database, wanted, progress);
}

}  // namespace kvo
