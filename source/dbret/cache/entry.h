// What the cache holds of each database.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "base/avl_tree.h"
#include "base/guards.h"
#include "base/md5.h"
#include "store/budget.h"
#include "store/file_ops.h"

namespace kvo {

// Tells one state of a database from every other.
struct DatabaseVersion {
  uint32_t database = 0;
  uint32_t update_word = 0;
  uint32_t maintenance_date = 0;  // of a database whose update word says nothing
  // The date may be the same before and after a change; these two are not.
  uint32_t build_stamp = 0;
  uint32_t record_count = 0;

  bool operator==(const DatabaseVersion&) const = default;
};

std::optional<DatabaseVersion> VersionOf(const tagYKS_DatabaseDict& database);

struct RecordData;
struct RecordWeights;

// Whoever uses an entry or a part of it holds a reference, and so outlasts a purge.
struct CacheEntry {
  DatabaseVersion version;
  std::atomic<bool> is_invalid = false;  // it is not handed out again

  Mutex mutex;  // guards the rest
  CacheCharge charge;
  std::shared_ptr<RecordData> record_data;
  std::shared_ptr<RecordWeights> weights;
  AvlTree<Digest, MemFileRef> results;
};

void CacheEntriesStart();
void CacheEntriesClose();

// The entry of the database as `database` shows it; one of another version becomes invalid. Null
// when there is none and `create` is not set, or when the database cannot be read.
std::shared_ptr<CacheEntry> CacheEntryGet(const tagYKS_DatabaseDict& database, bool create);

// The stored results of queries and sub-expressions. They are refused while memory is short.
bool CacheResultStore(const tagYKS_DatabaseDict& database, const Digest& key,
                      const std::shared_ptr<MemFile>& file);
std::shared_ptr<MemFile> CacheResultFind(const tagYKS_DatabaseDict& database, const Digest& key);

// Drops what is stale or too much. With `idle_purge` a full cache loses only the parts that are not
// in use, and a quiet one that is half full is tidied; without, a full cache starts over.
void CacheEntriesPurge(bool idle_purge);

}  // namespace kvo
