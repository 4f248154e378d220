/*
 * Keeps the open home as one shared pointer to a snapshot, and swaps in a newer one when the
 * catalog has changed. FreshSnapshot compares the file's stamp and the count of own changes to
 * decide whether to read again, and Open joins a snapshot to the mapped files of one database.
 * Whoever holds a snapshot keeps it alive after it is replaced. Reading and mapping run outside
 * the mutex, so two threads may do the same work, and then one result is kept.
 */
#include "catalog/home.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "catalog/catalog_file.h"
#include "failure.h"

namespace kernel {
namespace {

// Held only to copy or to replace a pointer, never across a call to the file system.
std::mutex home_mutex;
// Null while no home is open.
std::shared_ptr<const Snapshot> current_snapshot;
// Changes in quick succession may give the catalog's file a stamp that it had before, so those that
// this process makes are counted too.
std::atomic<uint64_t> own_changes;

std::atomic<int (*)()> interrupt_hook;

// The stamp and the count must have been taken before the call. If the catalog changes during the
// read, the snapshot then carries the older values and is read again next time; taken afterwards,
// they would hide the change.
std::shared_ptr<Snapshot> ReadSnapshot(const std::string& directory, uint64_t stamp,
                                       uint64_t changes) {
  auto snapshot = std::make_shared<Snapshot>();
  snapshot->directory = directory;
  snapshot->stamp = stamp;
  snapshot->own_changes = changes;
  if (!ReadCatalog(CatalogPath(directory), snapshot->catalog)) return nullptr;
  // One empty slot for each database, in the catalog's order, which PlaceOf relies on.
  snapshot->files.resize(snapshot->catalog.databases.size());
  return snapshot;
}

bool ReadStamp(const std::string& directory, uint64_t& stamp) {
  tagHYFSTATUS status;
  if (!Y_GetFileStatus(CatalogPath(directory).c_str(), &status, YKE_NO_HOME)) return false;
  stamp = status.stamp;
  return true;
}

// Where a file that somebody has open cannot be replaced by renaming, a change moves the catalog
// aside just before its successor takes the name, so a reader may find no catalog for a moment.
// Such a reader waits for the successor; one that never comes is reported.
template <typename Read>
bool ReadWhileReplaced(Read read) {
  constexpr int kTries = 200;
  for (int tried = 1;; ++tried) {
    if (read()) return true;
    // With 200 tries and a millisecond between them, a missing catalog is reported after about 0.2
    // seconds. Other errors are reported at once.
    if (tried == kTries || Y_GetSystemError() != kNoSuchFile) return false;
    Y_ClearError();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Works by address, so `database` must be the element in this very snapshot's catalog and not a
// copy.
size_t PlaceOf(const Snapshot& snapshot, const Database& database) {
  return static_cast<size_t>(&database - snapshot.catalog.databases.data());
}

// Databases that did not change stay mapped.
void InheritFiles(Snapshot& snapshot, const Snapshot& older) {
  // Reads the older snapshot's slots, so the caller must hold the mutex. Both seals must match,
  // since the data and the state are shared as one. A slot not yet filled is inherited empty.
  for (const Database& database : snapshot.catalog.databases) {
    const Database* before = FindById(older.catalog.databases, database.dict.id);
    if (before != nullptr && before->data_file.seal == database.data_file.seal &&
        before->state_file.seal == database.state_file.seal) {
      snapshot.files[PlaceOf(snapshot, database)] = older.files[PlaceOf(older, *before)];
    }
  }
}

std::shared_ptr<const SealedFile> MapFile(const std::string& directory, FileRef wanted) {
  auto file = OpenSealedFile(NumberedPath(directory, wanted.number));
  // The catalog knows a file by its number and its seal, so another file under the same number is
  // refused.
  if (file != nullptr && file->seal != wanted.seal) {
    FailDamaged(*file);
    return nullptr;
  }
  return file;
}

// The pointer stays valid as long as the snapshot does, because a filled slot is not replaced.
const DatabaseFiles* MapDatabase(const Snapshot& snapshot, const Database& database) {
  std::shared_ptr<const DatabaseFiles>& slot = snapshot.files[PlaceOf(snapshot, database)];
  // The lock ends with this statement, so the mapping below does not hold up other threads.
  if (const std::lock_guard lock(home_mutex); slot != nullptr) return slot.get();

  auto files = std::make_shared<DatabaseFiles>();
  files->data = MapFile(snapshot.directory, database.data_file);
  if (files->data == nullptr ||
      !ReadArray(*files->data, files->data->root, database.columns.size() + 1, files->columns) ||
      (database.state_file.number != 0 && !MapStates(snapshot.directory, database, *files))) {
    return nullptr;
  }
  const std::lock_guard lock(home_mutex);
  // Another thread may have filled the slot meanwhile. Its files stay, since pointers to them may
  // already be in use.
  if (slot == nullptr) slot = files;
  return slot.get();
}

void ReplaceSnapshot(std::shared_ptr<const Snapshot> snapshot) {
  const std::lock_guard lock(home_mutex);
  // After the swap the old snapshot sits in the parameter, which outlives the lock, so files that
  // go with it are unmapped outside the mutex.
  current_snapshot.swap(snapshot);
}

uint32_t MemoryMegabytes(const Config& config) {
  return config.memory_megabytes != 0 ? config.memory_megabytes : Y_MemDetect();
}

}  // namespace

std::shared_ptr<const Snapshot> CurrentSnapshot() {
  if (const std::lock_guard lock(home_mutex); current_snapshot != nullptr) return current_snapshot;
  Fail(YKE_NO_HOME);
  return nullptr;
}

std::shared_ptr<const Snapshot> FreshSnapshot() {
  for (;;) {
    // Read before the stamp and the catalog, so that a change made meanwhile makes the next call
    // read again.
    const uint64_t changes = own_changes;
    const auto known = CurrentSnapshot();
    uint64_t stamp = 0;
    if (known == nullptr) return nullptr;
    if (!ReadWhileReplaced([&] { return ReadStamp(known->directory, stamp); })) return nullptr;
    // The known snapshot may have a higher count than this one, when another thread read it after
    // a later change; it is fresh enough then.
    if (stamp == known->stamp && changes <= known->own_changes) return known;

    std::shared_ptr<Snapshot> fresh;
    if (!ReadWhileReplaced(
            [&] { return (fresh = ReadSnapshot(known->directory, stamp, changes)); })) {
      return nullptr;
    }
    const std::lock_guard lock(home_mutex);
    // If another thread replaced or closed the home during the read, this result is dropped and
    // the loop starts over from what is there now.
    if (current_snapshot == known) {
      // Done before the new snapshot is published, as other threads may use its slots from then
      // on.
      InheritFiles(*fresh, *known);
      return current_snapshot = fresh;
    }
  }
}

// To be called once the new catalog is in place. Counted earlier, a snapshot read in between would
// pair the old catalog with the new count.
void NoteCatalogChanged() { ++own_changes; }

bool Open(uint32_t database, OpenDatabase& open) {
  open.snapshot = CurrentSnapshot();
  // Compares counts and not stamps, which spares a look at the file. Changes by other processes
  // come to light here when mapping fails.
  if (open.snapshot != nullptr && open.snapshot->own_changes != own_changes) {
    open.snapshot = FreshSnapshot();
  }
  while (open.snapshot != nullptr) {
    open.database = RequireDatabase(open.snapshot->catalog, database);
    if (open.database == nullptr) return false;
    open.files = MapDatabase(*open.snapshot, *open.database);
    if (open.files != nullptr) return true;

    // A change may have retired the files since the snapshot was read.
    const ErrorLock keep_reason;
    auto fresh = FreshSnapshot();
    // The same snapshot again means that the catalog has not moved on, and another try would meet
    // the same files.
    if (fresh == open.snapshot) return false;
    open.snapshot = std::move(fresh);
  }
  return false;
}

const Database* RequireDatabase(const Catalog& catalog, uint32_t id) {
  const Database* database = FindById(catalog.databases, id);
  if (database == nullptr) Fail(YKE_NO_DATABASE, std::to_string(id));
  return database;
}

const Column* RequireColumn(const Database& database, uint32_t id) {
  // Columns are numbered from 1 without gaps, so the id gives the place directly.
  if (id >= 1 && id <= database.columns.size()) return &database.columns[id - 1];
  Fail(YKE_NO_COLUMN, std::to_string(id));
  return nullptr;
}

bool MapStates(const std::string& directory, const Database& database, DatabaseFiles& files) {
  files.state = MapFile(directory, database.state_file);
  // One state for each number from 0 to `max_id`, so a record's number is its place. The sum is
  // made in 64 bits, as the highest 32-bit number would wrap to 0.
  return files.state != nullptr &&
         ReadArray(*files.state, files.state->root, uint64_t{database.max_id} + 1, files.states);
}

}  // namespace kernel

using namespace kernel;

int YKF_OpenHome(const char* directory) {
  return Guarded(false, [&] {
    const std::string path(TextOrEmpty(directory));
    if (path.empty() || path.size() >= Y_PATH_SIZE) return Fail(YKE_NO_HOME, path);
    const uint64_t changes = own_changes;
    uint64_t stamp = 0;
    if (!ReadStamp(path, stamp)) return false;
    const auto snapshot = ReadSnapshot(path, stamp, changes);
    if (snapshot == nullptr) return false;
    // Reached after everything has succeeded, so a failed call leaves the former home open.
    ReplaceSnapshot(snapshot);
    return true;
  });
}

void YKF_CloseHome() { ReplaceSnapshot(nullptr); }

int YKF_GetConfigInfo(tagYKS_ConfigInfo* config) {
  return Guarded(false, [&] {
    const auto snapshot = FreshSnapshot();
    if (snapshot == nullptr) return false;
    const Config& stored = snapshot->catalog.config;
    config->memory_megabytes = MemoryMegabytes(stored);
    config->time_limit = stored.time_limit;
    config->result_limit = stored.result_limit;
    config->extended_result_limit = stored.extended_result_limit;
    config->thread_divisor = stored.thread_divisor;
    // This is the catalog's load generation and not the stamp of its file.
    config->catalog_stamp = snapshot->catalog.load_generation;
    CopyText(config->directory, snapshot->directory);
    return true;
  });
}

int YKF_GetConfigMemsize(uint32_t* megabytes) {
  const auto snapshot = CurrentSnapshot();
  if (snapshot == nullptr) return false;
  *megabytes = MemoryMegabytes(snapshot->catalog.config);
  return true;
}

void YKF_SetInterruptHook(int (*hook)()) { interrupt_hook = hook; }

int YKF_CheckInterrupt() {
  // Loaded once, so that the hook cannot become null between the test and the call.
  const auto hook = interrupt_hook.load();
  if (hook == nullptr || hook() == 0) return false;
  Fail(YKE_INTERRUPTED);
  return true;
}
