// One user's history, open on one result or on a result being built.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/guards.h"
#include "history/stored.h"
#include "kvosearch.h"
#include "store/file.h"

namespace kvo {

struct SortWork;
struct HistHandleState;

// Destroying a handle commits nothing: a result that was being built is discarded with its files.
// For as long as the handle that built a result lives, no other request replaces or evicts it.
struct HistHandle {
  HistHandle();
  ~HistHandle();

  uint32_t user = 0;
  std::string directory;  // with its separator
  HistHeadHeader header;
  HistEntry entry;             // of the result that it is open on
  bool entry_changed = false;  // set it after changing `entry`, for the flush
  Mutex mutex;                 // when threads share the handle

  // The result being built.
  ResultNumber new_number = kNoResult;  // that it will have; no other request gets it
  bool is_incremental = false;
  std::shared_ptr<SortWork> pending_sort;  // the best records so far of a sort during the search

  std::unique_ptr<HistHandleState> state;
};

using HistHandlePtr = std::unique_ptr<HistHandle>;

enum class HistSharing { kOneThread, kThreads };

// Opens a history for building a result, creating it when the user has none.
HistHandlePtr HistHandleOpenNew(uint32_t user, const tagYKS_UserDict& user_record,
                                HistSharing sharing);
// Opens a stored result.
HistHandlePtr HistHandleOpen(uint32_t user, ResultNumber number,
                             HistSharing sharing = HistSharing::kOneThread);

// Commits the result being built and gives the report its number, history count and ordered count.
// `mode` is the request's history mode, `limit` its result limit.
bool HistResultCommit(HistHandle& handle, tagYKS_RETReport& report, int32_t mode, uint32_t limit);
// Stores a new order of the result that the handle is open on, and what its entry says of the sort:
// its vector files, its use of relevance and its highest weight.
bool HistHandleFlush(HistHandle& handle);
// Held by whoever changes the result, or needs its order and its vector to stay as they are.
// Cursors take it too, so it must not be held while waiting for other threads.
tagCRITMUTEX* HistResultMutex(const HistHandle& handle);

// Keeps the last error as the handle's first, which every later write raises again.
void HistHandleSetError(HistHandle& handle);

// The name of a result's file of some kind, such as "VECT".
std::string HistFilePath(const HistHandle& handle, ResultNumber number, std::string_view kind);
std::string HistSectPath(const HistHandle& handle, ResultNumber number, uint16_t section);
// Adds a finished section to the result being built. Any thread may.
void HistSectionAdd(HistHandle& handle, const HistDatabaseRecord& record);
// Takes the sections of a view, or of a database when `view` is 0, out of that result again.
void HistDatabaseRecordsInvalidate(HistHandle& handle, uint32_t database, uint32_t view);

// The body of YKF_RemoveRetrievalHist.
bool HistRemove(uint32_t user, ResultNumber number);
// Takes back a result that was committed by a request that then failed. Keeps the last error.
void HistResultDiscard(uint32_t user, ResultNumber number);

// The back-end that keeps lists of results in memory. Its results vanish when it is freed.
bool HistMemInit(bool enable);
void HistMemFree();

}  // namespace kvo
