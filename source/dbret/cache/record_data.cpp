// Values are kept column by column, so that a sort on one number does not pull in a record's texts.
#include "cache/record_data.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "base/column.h"
#include "cache/cache_running.h"
#include "cache/entry.h"
#include "cache/record_map.h"

namespace kvo {

// A record's bytes are a compressed number and the value: its length plus 1, or 0 for no value.
struct CachedColumn {
  CachedColumn(uint32_t column, RecordId highest) : id(column), values(highest) {}

  uint32_t id;
  RecordMap values;
};

struct RecordData {
  Mutex mutex;  // for adding
  // A deque grows at its end without moving its elements, which a RecordMap would not allow. The
  // list is complete before the part is shared and does not change afterwards, so FindColumn needs
  // no lock.
  std::deque<CachedColumn> columns;
};

// A record's bytes are its list of weights.
struct RecordWeights {
  Mutex mutex;  // for adding
  std::vector<uint32_t> columns;
  RecordMap lists;
};

// What one reader of the record data holds. Its reference keeps alive the bytes that returned
// values point to, even if the entry is purged. Each read rewrites the vectors below without a
// lock, so two threads must not use one handle at once.
struct CacheDataHandle {
  std::shared_ptr<RecordData> data;

  // The records of a batch that were not found, and where in it they stand.
  std::vector<RecordId> missing;
  std::vector<size_t> places;
  std::vector<tagYKS_DATAValue> fetched;
  // Values that share their place in the kernel share it here too, which callers make use of.
  struct Copy {
    const char* original;
    const char* stored;
  };
  // A table with one slot for each remainder of an address, where a newcomer replaces what was
  // there. A lost slot costs only a second copy of the bytes.
  std::vector<Copy> recent_copies;
};

struct CacheWeightHandle {
  std::shared_ptr<RecordWeights> weights;
};

namespace {

// Stands for a record known to have no value. In a RecordMap a null pointer means that the record
// has not been added, so it could not say this.
constexpr char kNoValue[1] = {};
constexpr size_t kRecentCopies = 1021;  // a prime, since addresses have patterns

template <typename Test>
std::optional<std::vector<uint32_t>> ColumnsThat(const tagYKS_DatabaseDict& database, Test test) {
  const auto columns = ListColumns({.database = database.id, .unrestricted = true});
  if (!columns) return std::nullopt;
  std::vector<uint32_t> ids;
  for (const tagYKS_ColumnDict& column : *columns) {
    if (column.group == YKS_GROUP_NONE && test(column)) ids.push_back(column.id);
  }
  return ids;
}

std::shared_ptr<RecordData> CacheRecordDataBuild(const tagYKS_DATADesc& data) {
  const auto columns = CachedColumns(*YKF_GetDBDataDict(&data));
  if (!columns) return nullptr;
  auto built = std::make_shared<RecordData>();
  built->mutex.reset(OrUnwind(Y_CreateCritMutex()));
  // The maps are sized for the highest record of this moment; StoreFetched passes over any record
  // above it.
  for (const uint32_t id : *columns) built->columns.emplace_back(id, YKF_GetDBDataMaxID(&data));
  return built;
}

std::shared_ptr<RecordWeights> CacheWeightBuild(const tagYKS_DATADesc& data) {
  auto columns = ColumnsThat(*YKF_GetDBDataDict(&data), [](const tagYKS_ColumnDict& column) {
    return column.is_indexed && IsPositionalType(column.type);
  });
  if (!columns) return nullptr;
  // Written with `new` and braces so that the map is constructed in place. Through make_shared it
  // would have to be moved, which a RecordMap cannot be.
  return std::shared_ptr<RecordWeights>(new RecordWeights{Mutex(OrUnwind(Y_CreateCritMutex())),
                                                          std::move(*columns),
                                                          RecordMap(YKF_GetDBDataMaxID(&data))});
}

// A part of the database's entry, built at its first use; null when the cache cannot serve.
template <typename Part>
std::shared_ptr<Part> OpenPart(const tagYKS_DATADesc& data,
                               std::shared_ptr<Part> CacheEntry::*member,
                               std::shared_ptr<Part> (*build)(const tagYKS_DATADesc&)) {
  // A full cache refuses even the parts that are already built, so readers turn to the kernel.
  if (!CacheRunning() || cache_budget.total >= cache_budget.configured) return nullptr;
  return Quietly([&]() -> std::shared_ptr<Part> {
    const std::shared_ptr<CacheEntry> entry = CacheEntryGet(*YKF_GetDBDataDict(&data), true);
    if (!entry) return nullptr;
    // Held during the build, so that two threads at the first use do not both make the part. The
    // second waits and finds it. If the build answers null the member stays null, and the next use
    // tries again.
    const MutexLock lock(entry->mutex.get());
    std::shared_ptr<Part>& part = (*entry).*member;
    if (!part) part = build(data);
    return part;
  });
}

RecordMap* FindColumn(RecordData& data, uint32_t id) {
  const auto found = std::find_if(data.columns.begin(), data.columns.end(),
                                  [&](const CachedColumn& column) { return column.id == id; });
  return found != data.columns.end() ? &found->values : nullptr;
}

tagYKS_DATAValue CacheRecordParse(const char* stored) {
  uint32_t mark = 0;
  stored +=
      Y_UncompressINT32(reinterpret_cast<const uint8_t*>(stored), Y_COMPRESSED_INT32_SIZE, &mark);
  // Undoes StoreValue: a mark of 6 means that 5 bytes follow, and a mark of 1 is an empty value,
  // which differs from none.
  return mark == 0 ? tagYKS_DATAValue{} : tagYKS_DATAValue{stored, mark - 1};
}

const char* StoreValue(CacheDataHandle& handle, RecordMap& map, const tagYKS_DATAValue& value) {
  if (value.bytes == nullptr) return kNoValue;
  // Slots start with a null address. Since a null value has returned above, an unused slot never
  // passes for a match.
  auto& copy = handle.recent_copies[reinterpret_cast<uintptr_t>(value.bytes) % kRecentCopies];
  if (copy.original != value.bytes) {
    uint8_t mark[Y_COMPRESSED_INT32_SIZE];
    const size_t mark_size = Y_CompressINT32(value.length + 1, mark);
    char* stored = RecordMapAllot(map, mark_size + value.length);
    std::memcpy(stored, mark, mark_size);
    std::memcpy(stored + mark_size, value.bytes, value.length);
    copy = {value.bytes, stored};
  }
  return copy.stored;
}

void StoreFetched(CacheDataHandle& handle, RecordMap& map) {
  handle.recent_copies.resize(kRecentCopies);
  const MutexLock lock(handle.data->mutex.get());
  // Room is asked for again at each record, so storing may stop halfway. That loses nothing for
  // the caller, who already has the fetched values.
  for (size_t i = 0; i < handle.missing.size() && CacheHasRoom(); ++i) {
    const RecordId record = handle.missing[i];
    // Looked up again under the lock, because another thread may have added the record since
    // CacheDataRead missed it, or the batch may name it twice. What is in a map must not be
    // replaced.
    if (record > map.highest || RecordMapFind(map, record) != nullptr) continue;
    RecordMapSet(map, record, StoreValue(handle, map, handle.fetched[i]));
  }
}

void StoreWeights(RecordWeights& weights, RecordId record, const tagYKS_DATAWeight* list) {
  // Counts the closing element with column 0 as well, since readers of the copy need it to find
  // the end. Two weights and the end make 3.
  size_t count = 1;
  while (list[count - 1].column != 0) ++count;
  const MutexLock lock(weights.mutex.get());
  if (record > weights.lists.highest || RecordMapFind(weights.lists, record) != nullptr) return;
  // This map hands out only multiples of the element size, which keeps each list aligned for the
  // cast in CacheWeightRead.
  char* stored = RecordMapAllot(weights.lists, count * sizeof *list);
  std::memcpy(stored, list, count * sizeof *list);
  RecordMapSet(weights.lists, record, stored);
}

}  // namespace

std::optional<std::vector<uint32_t>> CachedColumns(const tagYKS_DatabaseDict& database) {
  return ColumnsThat(database, [&](const tagYKS_ColumnDict& column) {
    return column.is_stored && column.id != database.default_column &&
           !IsDocumentType(column.type) && !IsBinaryType(column.type);
  });
}

std::shared_ptr<CacheDataHandle> CacheDataOpen(tagYKS_DATADesc& data,
                                               std::span<const uint32_t> columns) {
  if (columns.empty()) return nullptr;
  auto cached = OpenPart(data, &CacheEntry::record_data, CacheRecordDataBuild);
  const auto is_cached = [&](uint32_t id) { return FindColumn(*cached, id) != nullptr; };
  // All or nothing: a single column without a map, such as the main text, means no handle for the
  // others either.
  if (!cached || !std::all_of(columns.begin(), columns.end(), is_cached)) return nullptr;
  return std::make_shared<CacheDataHandle>(CacheDataHandle{.data = std::move(cached)});
}

bool CacheDataRead(CacheDataHandle* handle, tagYKS_DATADesc& data, uint32_t column,
                   std::span<const RecordId> records, std::span<tagYKS_DATAValue> values) {
  RecordMap* map = handle != nullptr ? FindColumn(*handle->data, column) : nullptr;
  if (map == nullptr) {
    return YKF_GetDBDataColumn(&data, column, records.data(), records.size(), values.data());
  }
  handle->missing.clear();
  handle->places.clear();
  for (size_t i = 0; i < records.size(); ++i) {
    if (const char* stored = RecordMapFind(*map, records[i])) {
      values[i] = CacheRecordParse(stored);
    } else {
      // For records 10, 11 and 12 with only 11 cached, `missing` is {10, 12} and `places` is {0,
      // 2}, so the second fetched value goes to values[2].
      handle->missing.push_back(records[i]);
      handle->places.push_back(i);
    }
  }
  if (handle->missing.empty()) return true;

  handle->fetched.resize(handle->missing.size());
  // With a null handle this goes straight to the kernel, in one call for all that is missing, and
  // leaves the handle's vectors to serve as its arguments.
  if (!CacheDataRead(nullptr, data, column, handle->missing, handle->fetched)) return false;
  for (size_t i = 0; i < handle->places.size(); ++i) values[handle->places[i]] = handle->fetched[i];
  // The caller keeps the kernel's bytes for this batch; the stored copies serve later reads.
  StoreFetched(*handle, *map);
  return true;
}

std::shared_ptr<CacheWeightHandle> CacheWeightOpen(tagYKS_DATADesc& data,
                                                   std::span<const uint32_t> columns) {
  auto cached = OpenPart(data, &CacheEntry::weights, CacheWeightBuild);
  // One common column is enough here, unlike in CacheDataOpen, because a record's list is stored
  // whole, whatever columns it names.
  if (!cached || std::find_first_of(columns.begin(), columns.end(), cached->columns.begin(),
                                    cached->columns.end()) == columns.end()) {
    return nullptr;
  }
  return std::make_shared<CacheWeightHandle>(CacheWeightHandle{std::move(cached)});
}

const tagYKS_DATAWeight* CacheWeightRead(CacheWeightHandle* handle, tagYKS_DATADesc& data,
                                         RecordId record) {
  if (handle == nullptr) return YKF_GetDBDataWeight(&data, record);
  if (const char* stored = RecordMapFind(handle->weights->lists, record)) {
    return reinterpret_cast<const tagYKS_DATAWeight*>(stored);
  }
  const tagYKS_DATAWeight* list = YKF_GetDBDataWeight(&data, record);
  // A null list is not stored, so the next read asks the kernel again.
  if (list != nullptr && CacheHasRoom()) StoreWeights(*handle->weights, record, list);
  return list;
}

}  // namespace kvo
