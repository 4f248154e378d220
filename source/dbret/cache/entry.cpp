/*
 * Keeps an entry for each database version, with the results, record data and weights held for it.
 * Storing and finding results both go through CacheEntryGet, which marks an entry invalid when its
 * version no longer matches. CacheEntriesPurge later unlinks the marked entries and frees more
 * when memory is short. The list has one mutex and each entry its own; a purge walks a copy of the
 * list, so that it does not hold both at once.
 */
#include "cache/entry.h"

#include <algorithm>

#include "store/retcachefs.h"
#include "store/running_part.h"

namespace kvo {
namespace {

constexpr int64_t kValidationSeconds = 60;
// A stored result's place in its tree, and what stays of a file that is only referred to.
constexpr uint64_t kItemBytes = 256;

using Entries = std::vector<std::shared_ptr<CacheEntry>>;

struct EntryList {
  std::atomic<bool> results_were_used = false;  // since the last idle call
  // Set when a purge could not free enough; the next CacheCheckEntries then marks every entry
  // invalid.
  std::atomic<bool> purge_pending = false;

  Mutex mutex;  // guards the rest, and is never held while waiting for an entry's
  Entries entries;
  std::optional<int64_t> last_validation;
};

// A shut drops the list while requests may still use it; each holds its own reference.
// Made when first used, so that loading the library runs nothing.
RunningPart<EntryList>& RunningEntries() {
  static RunningPart<EntryList> slot;
  return slot;
}

std::shared_ptr<CacheEntry> CacheEntryCreate(const DatabaseVersion& version) {
  auto entry = std::make_shared<CacheEntry>();
  entry->version = version;
  entry->mutex.reset(OrUnwind(Y_CreateCritMutex()));
  entry->charge.Add(sizeof(CacheEntry));
  return entry;
}

// While nothing is configured this is true for any total.
bool IsFull() { return cache_budget.total >= cache_budget.configured; }

bool MemoryIsShort() { return Y_MemOverflow(0) || IsFull(); }

uint64_t EntriesHeld() {
  const uint64_t total = cache_budget.total;
  // The minimum keeps the unsigned difference from wrapping: a total of 100 and a reserve of 120
  // give 0.
  return total - std::min(total, CacheFsReserve());
}

// Short memory turns off both storing and finding. The attempt still counts as use, which holds
// off the purge of a quiet cache.
std::shared_ptr<CacheEntry> EntryForResults(const tagYKS_DatabaseDict& database, bool create) {
  if (const std::shared_ptr<EntryList> entries = RunningEntries().Get())
    entries->results_were_used = true;
  return MemoryIsShort() ? nullptr : CacheEntryGet(database, create);
}

Entries AllEntries(EntryList& entries) {
  const MutexLock lock(entries.mutex.get());
  return entries.entries;
}

// The first call only starts the clock.
bool ValidationIsDue(EntryList& entries) {
  const int64_t now = y_time();
  const MutexLock lock(entries.mutex.get());
  const std::optional<int64_t>& last = entries.last_validation;
  // After a first call at second 1000, one at 1059 answers false and one at 1060 true, which
  // restarts the clock.
  const bool is_due = last && now - *last >= kValidationSeconds;
  if (is_due || !last) entries.last_validation = now;
  return is_due;
}

void CacheEntryValidate(CacheEntry& entry) {
  const ErrorLock lock;
  tagYKS_DatabaseDict database;
  // A failed lookup counts as a change, so the entry goes.
  if (!YKF_GetDatabaseDict(entry.version.database, nullptr, nullptr, &database) ||
      VersionOf(database) != entry.version) {
    entry.is_invalid = true;
  }
}

// Marks the entries that have to go, and answers whether there are any.
bool CacheCheckEntries(EntryList& entries, bool idle_purge) {
  // The exchange stands first so that a pending purge is used up whatever IsFull answers.
  const bool purge_all = entries.purge_pending.exchange(false) || (IsFull() && !idle_purge);
  const bool validate = ValidationIsDue(entries);
  bool any_invalid = false;
  for (const std::shared_ptr<CacheEntry>& entry : AllEntries(entries)) {
    if (purge_all) entry->is_invalid = true;
    if (validate && !entry->is_invalid) CacheEntryValidate(*entry);
    any_invalid = any_invalid || entry->is_invalid;
  }
  return any_invalid;
}

// Without `all`, only the results whose files have been trimmed go.
void CacheItemsFree(CacheEntry& entry, bool all) {
  // Keys are gathered first, because erasing during the walk would change the table being walked.
  std::vector<Digest> keys;
  entry.results.ForEach([&](const Digest& key, const MemFileRef& file) {
    if (all || file.expired()) keys.push_back(key);
  });
  for (const Digest& key : keys) entry.results.Erase(key);
  // Takes back what CacheResultStore charged for each new key: 768 bytes for three.
  entry.charge.Remove(keys.size() * kItemBytes);
}

void PurgeEntry(CacheEntry& entry, bool memory_is_short) {
  const MutexLock lock(entry.mutex.get());
  // A count of one means that the entry alone holds the data; what is still in use elsewhere
  // stays.
  if (memory_is_short && entry.record_data.use_count() == 1) entry.record_data.reset();
  if (memory_is_short && entry.weights.use_count() == 1) entry.weights.reset();
  CacheItemsFree(entry, memory_is_short);
}

void UnlinkInvalidEntries(EntryList& entries) {
  // Must be declared before the lock, since locals are destroyed in reverse order.
  const Entries held = AllEntries(entries);  // so that they are destroyed outside the mutex
  const MutexLock lock(entries.mutex.get());
  std::erase_if(entries.entries, [](const auto& entry) { return entry->is_invalid.load(); });
}

}  // namespace

std::optional<DatabaseVersion> VersionOf(const tagYKS_DatabaseDict& database) {
  DatabaseVersion version{.database = database.id,
                          .update_word = database.update_word,
                          .build_stamp = database.parse.build_stamp,
                          .record_count = database.record_count};
  // Only databases updated by date need this second lookup. When it fails there is no version, and
  // CacheEntryGet then answers null.
  if (database.update_word == YKS_UPDATE_BY_DATE &&
      !YKF_GetDBMaintDate(database.id, &version.maintenance_date)) {
    return std::nullopt;
  }
  return version;
}

void CacheEntriesStart() {
  RunningEntries().Set(
      std::shared_ptr<EntryList>(new EntryList{.mutex = Mutex(OrUnwind(Y_CreateCritMutex()))}));
}

void CacheEntriesClose() { RunningEntries().Set(nullptr); }

// Leaves at most one valid entry for a database. If the entry was made at 100 records and the
// database now has 101, the old entry is marked and, with `create`, a new one joins the list. The
// old one stays listed until a purge unlinks it.
std::shared_ptr<CacheEntry> CacheEntryGet(const tagYKS_DatabaseDict& database, bool create) {
  const std::optional<DatabaseVersion> version = VersionOf(database);
  const std::shared_ptr<EntryList> entries = RunningEntries().Get();
  if (!version || !entries) return nullptr;
  const MutexLock lock(entries->mutex.get());
  for (const std::shared_ptr<CacheEntry>& entry : entries->entries) {
    if (entry->version.database != database.id || entry->is_invalid) continue;
    if (entry->version == *version) return entry;
    entry->is_invalid = true;
  }
  return create ? entries->entries.emplace_back(CacheEntryCreate(*version)) : nullptr;
}

bool CacheResultStore(const tagYKS_DatabaseDict& database, const Digest& key,
                      const std::shared_ptr<MemFile>& file) {
  const std::shared_ptr<CacheEntry> entry = EntryForResults(database, true);
  if (!entry) return false;
  MemFileKeep(file);
  const MutexLock lock(entry->mutex.get());
  const auto [stored, is_new] = entry->results.Insert(key);
  *stored = file;
  // A repeated key replaces the file and is not charged twice.
  if (is_new) entry->charge.Add(kItemBytes);
  return true;
}

std::shared_ptr<MemFile> CacheResultFind(const tagYKS_DatabaseDict& database, const Digest& key) {
  const std::shared_ptr<CacheEntry> entry = EntryForResults(database, false);
  if (!entry) return nullptr;
  const MutexLock lock(entry->mutex.get());
  const MemFileRef* file = entry->results.Find(key);
  // The entry refers to the file weakly, so one that is gone gives null, as if nothing had been
  // stored.
  return file != nullptr ? file->lock() : nullptr;
}

void CacheEntriesPurge(bool idle_purge) {
  const std::shared_ptr<EntryList> entries = RunningEntries().Get();
  if (!entries) return;
  const bool any_invalid = CacheCheckEntries(*entries, idle_purge);
  const bool memory_is_short = MemoryIsShort();
  const bool is_needed = any_invalid || memory_is_short;
  // Cleared on each call, before the return below, so that quiet means no use since the previous
  // call.
  const bool was_quiet = !entries->results_were_used.exchange(false);
  const bool is_half_full = cache_budget.total >= cache_budget.configured / 2;
  // With 800 configured and no need, the purge goes on only if `idle_purge` is set, the cache was
  // quiet and it holds at least 400.
  if (!is_needed && !(idle_purge && was_quiet && is_half_full)) return;

  UnlinkInvalidEntries(*entries);
  for (const std::shared_ptr<CacheEntry>& entry : AllEntries(*entries)) {
    // A purge without need stops as soon as results are used again.
    if (!is_needed && entries->results_were_used) break;
    PurgeEntry(*entry, memory_is_short);
  }
  // What was in use and could not go now goes with its entry the next time.
  if (memory_is_short && EntriesHeld() > cache_budget.configured / 4) {
    entries->purge_pending = true;
  }
  Y_MemOverflow(1);
}

}  // namespace kvo
