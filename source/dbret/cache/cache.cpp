#include "cache/cache.h"

#include <algorithm>
#include <atomic>

#include "base/text.h"
#include "cache/cache_running.h"
#include "cache/entry.h"
#include "cache/retcachefskit.h"
#include "history/directory.h"
#include "history/result_files.h"
#include "history/rethistkit.h"
#include "store/cache_file.h"
#include "store/retcachefs.h"

namespace kvo {
namespace {

constexpr int32_t kAlreadyRunning = 1;
constexpr int32_t kTooSmall = 0;
constexpr int32_t kStartFailed = -1;

constexpr uint64_t kMegabyte = 1 << 20;
constexpr uint32_t kLeastMegabytes = 128;
// The rest of what the host grants goes on what the cache does not count.
constexpr uint64_t kUsableBytesPerMegabyte = kMegabyte / 4 * 3;
constexpr uint64_t kLogUnit = 4;  // bytes

// Requests read the two flags at any time; the rest belongs to whoever holds the control mutex.
struct CacheState {
  std::atomic<bool> is_running = false;
  std::atomic<bool> idle_purge = false;
  char created_directory[YKS_CACHE_DIRECTORY_SIZE + 1] = {};  // empty: the start made none
};

constinit CacheState state;

// Starts, shuts and idle calls of several host threads take turns. A request never waits for it:
// each part of the cache that it uses stays alive for it through a shut.
tagCRITMUTEX* ControlMutex() {
  static const Mutex control(OrUnwind(Y_CreateCritMutex()));
  return control.get();
}

// One that is named, and missing: the host's own is never the cache's to remove.
bool CreateOwnDirectory(const tagYKS_RETCacheCFG& config) {
  const std::string directory(FieldText(config.directory));
  if (!config.create_directory || directory.empty() || Y_IsValidFilePath(directory.c_str())) {
    return true;
  }
  if (!Y_CreateDir(directory.c_str())) return false;
  SetField(state.created_directory, directory);
  return true;
}

bool StartParts(const tagYKS_RETCacheCFG& config) {
  cache_budget.configured = config.megabytes * kUsableBytesPerMegabyte;
  state.idle_purge = config.idle_purge != 0;
  if (!CreateOwnDirectory(config) || !HistMemInit(true)) return false;
  std::optional<std::string> root = HistDirectory(0, true);
  if (!root) return false;
  root->pop_back();
  QueryIndexStart();
  CacheEntriesStart();
  return CacheFsStart(*root, config.memory_files != 0);
}

// Undoes as much of the start as there has been.
void CloseParts() {
  const ErrorLock lock;
  QueryIndexClose();
  CacheEntriesClose();
  CacheFsClose();
  HistMemFree();
  if (state.created_directory[0] != '\0') Y_RemoveDir(state.created_directory);
  cache_budget.configured = 0;
  state.idle_purge = false;
  state.created_directory[0] = '\0';
}

// A history that is listed on disk outlives the cache, and so must the files of its results. Each
// one saved leaves memory, so that a later try does not copy it onto itself; one that cannot be
// saved stays in memory whole, and the cache with it.
bool SaveListedFiles() {
  for (const std::string& path : MemFileNames()) {
    const std::string directory = path.substr(0, path.find_last_of("/\\") + 1);
    if (!Y_IsValidFileName((directory + kHeadName).c_str())) continue;
    File from = FileOpen(MemoryFileOps(), path, Y_FILE_READ);
    // A request may have removed it since it was listed.
    if (!from && !MemFileFind(path)) continue;
    if (!from || !CacheFileCopy(from, FileCreate(DiskFileOps(), path))) {
      const ErrorLock lock;
      Y_DeleteFile(path.c_str());
      return false;
    }
    from.reset();
    MemFileNameDrop(path);
  }
  return true;
}

std::string StatisticsLine() {
  char time[Y_CTIME_SIZE];
  const CacheFsFigures figures = CacheFsCount();
  return std::string(y_ctime(y_time(), time)) + "\tReferFileNum=" + std::to_string(figures.names) +
         ", ReferFileMax=" + std::to_string(figures.name_limit) +
         ", MemFileNum=" + std::to_string(figures.files) +
         ", CacheTotalSize=" + std::to_string(cache_budget.total / kLogUnit) +
         ", CacheFileSize=" + std::to_string(cache_budget.files / kLogUnit) +
         ", ConfigureSize=" + std::to_string(cache_budget.configured / kLogUnit) + "\n";
}

}  // namespace

bool CacheRunning() { return state.is_running; }

uint32_t CacheSizeMB() { return static_cast<uint32_t>(cache_budget.total / kMegabyte); }

bool CacheDebugLog() {
  const std::optional<std::string> root = HistDirectory(0, true);
  if (!root) return false;
  const std::string path = *root + "debug.log";
  const auto open = Y_IsValidFileName(path.c_str()) ? Y_AppendFile : Y_CreateFile;
  File log(open(path.c_str(), Y_FILE_UPDATE), {&DiskFileOps()});
  return log && Y_WriteFileLine(log.get(), StatisticsLine().c_str()) && FileClose(log);
}

int32_t CacheStart(const tagYKS_RETCacheCFG* config) {
  const MutexLock lock(ControlMutex());
  if (state.is_running) return kAlreadyRunning;
  if (config == nullptr) {
    Fail(ErrorCode::kBadArgument, "config");
    return kStartFailed;
  }
  if (config->megabytes < kLeastMegabytes) return kTooSmall;
  if (!Guarded(false, [&] { return StartParts(*config); })) {
    CloseParts();
    return kStartFailed;
  }
  state.is_running = true;
  Quietly(CacheDebugLog);
  return static_cast<int32_t>(std::min<uint64_t>(cache_budget.configured / kMegabyte, INT32_MAX));
}

bool CacheShut() {
  const MutexLock lock(ControlMutex());
  if (!state.is_running) return true;
  state.is_running = false;
  Y_MemTracePrint();
  if (!Guarded(false, SaveListedFiles)) {
    state.is_running = true;
    return false;
  }
  CloseParts();
  Y_MemTracePrint();
  return true;
}

void CacheIdle() {
  const MutexLock lock(ControlMutex());
  if (!state.is_running) return;
  MemFileTrim();
  CacheEntriesPurge(state.idle_purge);
}

}  // namespace kvo
