/*
 * Opens handles on a user's history, either to build a result under a reserved number or to read a
 * stored one, and removes results and whole histories. Building starts by reserving a number and a
 * file stem in the user's shared node, and the handle's destructor gives the number back. Reading
 * starts by joining a shared open result, whose version tells a handle when its copy of the entry
 * is out of date. Work on the list goes through a local HistList, which has to be opened before
 * its header or entries are used.
 */
#include "history/rethistkit.h"

#include <algorithm>

#include "history/backend.h"
#include "history/directory.h"
#include "history/handle_state.h"
#include "history/result_files.h"

namespace kvo {
namespace {

// The handle shares the user's node but is not yet open on a result. When there is no directory,
// the prompt of the error behind that is carried over into kNoHistory.
HistHandlePtr NewHandle(uint32_t user, HistSharing sharing) {
  std::optional<std::string> directory = HistDirectory(user, false);
  if (!directory) {
    Fail(ErrorCode::kNoHistory, SaveLastError().prompt);
    return nullptr;
  }
  auto handle = std::make_unique<HistHandle>();
  handle->user = user;
  handle->directory = std::move(*directory);
  handle->state->user = HistUserInsert(user);
  if (sharing == HistSharing::kThreads) handle->mutex.reset(OrUnwind(Y_CreateCritMutex()));
  return handle;
}

// Takes the next number that no running request has.
bool ReserveNumber(HistHandle& handle, HistList& list) {
  // If 7 is next but a running request has it, NumberAfter(7) is tried, and so on until a number
  // is free.
  ResultNumber number = list.header.next_number;
  while (HistNumberIsReserved(list.user, number)) number = NumberAfter(number);
  const std::optional<HistListedEntry> holder = HistListFindEntry(list, number);
  if (!holder) return false;
  list.user.reserved_numbers.push_back(number);
  handle.new_number = number;
  HistBuildState& build = handle.state->build;
  // A place that holds no result lets the files take the number itself. Otherwise they are built
  // beside the old result's: number 5 gets the stem 5 + 0x10000 = 65541, and the old files stay
  // intact meanwhile.
  build.stem = holder->entry.number == kNoResult ? number : StandInStem(number);
  build.removals = list.user.removals;
  return true;
}

// Brings the working copy, the stored copy and the version into step with the list. Until the
// shared version moves again, HistEntryRefresh then returns without opening the list.
void AdoptEntry(HistHandle& handle, const HistEntry& entry) {
  HistReadState& read = handle.state->read;
  handle.entry = read.stored_entry = entry;
  read.version = read.result->version;
  // What is buffered of it may have been rewritten.
  handle.state->step.reset();
}

// The handle must have joined an open result. On success the caller's list is open as well, so its
// header and the entry's index can be used. A result that is gone raises not-found without the
// list being opened.
std::optional<HistListedEntry> FindOwnEntry(HistHandle& handle, HistList& list) {
  const HistOpenResult& result = *handle.state->read.result;
  if (result.is_gone) HistNotFoundRaise(result.number);
  if (result.is_gone || !HistBackendOpen(list)) return std::nullopt;
  return HistListGetEntry(list, result.number);
}

// A result is listed before its report is saved. One whose report is missing and whose request is
// not running in this process was never reported: its process died in between.
bool IsUnreported(const HistHandle& handle, ResultNumber number) {
  const MutexLock lock(handle.state->user->mutex.get());
  return !HistNumberIsReserved(*handle.state->user, number) &&
         !Y_IsValidFileName(ResultFilePath(handle.directory, number, kReportKind).c_str());
}

// Hands the newest number back, so that the next result replaces that one.
bool HistResultNumberRelease(HistHeadHeader& header, ResultNumber number) {
  // With 8 next, releasing 7 makes 7 next again, while 5 is refused because a newer result follows
  // it. A header already marked as handed back is refused too. The change is made in memory, and
  // HistRemove has to write it out.
  if (header.reuse != NumberReuse::kFresh || NumberAfter(number) != header.next_number) {
    return false;
  }
  header.next_number = number;
  header.reuse = NumberReuse::kHandedBack;
  return true;
}

bool RemoveDirectory(uint32_t user) {
  std::optional<std::string> directory = HistDirectory(user, false);
  if (!directory) return false;
  // Drops the closing separator, since the directory itself is to be removed and not something
  // inside it.
  directory->pop_back();
  return ResultFileOps().remove_dir(directory->c_str());
}

bool RemoveHistory(HistUserNode& user) {
  const std::optional<std::string> directory = HistDirectory(user.user, false);
  if (!directory) return false;
  HistList list(user, *directory);
  // A list that cannot be read is forgotten all the same.
  if (!Quietly([&] { return HistBackendOpen(list); })) list.ops = nullptr;
  HistListRemoveUser(list);
  // The head is let go before the directory is removed, because on some platforms an open file
  // keeps its directory from going.
  list.head.reset();
  return RemoveDirectory(user.user);
}

// Stops at the first history that cannot be removed. The directory for user 0 comes last, after
// those of the users.
bool RemoveAllHistories() {
  for (const HistUser& user : HistUsersAll()) {
    if (!RemoveHistory(*user)) return false;
  }
  return RemoveDirectory(0);
}

bool Discard(HistHandle& handle, ResultNumber number) {
  HistList list(*handle.state->user, handle.directory);
  const auto before = HistBackendOpen(list) ? HistListEntries(list) : std::nullopt;
  if (!before || list.ops == nullptr) return false;
  HistResultNumberRelease(list.header, number);
  HistOpenResultEnd(list.user, number);
  HistStemDelete(handle.directory, number);
  HistStemDelete(handle.directory, StandInStem(number));
  return list.ops->remove_entries(list, {&number, 1});
}

}  // namespace

HistHandle::HistHandle() : state(std::make_unique<HistHandleState>()) {}

HistHandle::~HistHandle() {
  if (new_number == kNoResult) return;
  // Closes the step file first, as it may be one of the stem's files that are about to be deleted.
  state->step.reset();
  const MutexLock lock(state->user->mutex.get());
  // A destructor must not unwind: when memory runs out here, the eviction waits for the next
  // commit, and the stem's files for the leftovers' deletion.
  Quietly([&] {
    if (state->build.is_committed) {
      HistEvictForCommitted(*this);
    } else {
      HistStemDelete(directory, state->build.stem);
    }
  });
  // The reservation ends last, still under the lock, so that ReserveNumber passes over the number
  // while its files are being dealt with.
  std::erase(state->user->reserved_numbers, new_number);
}

HistHandlePtr HistHandleOpenNew(uint32_t user, const tagYKS_UserDict& user_record,
                                HistSharing sharing) {
  HistHandlePtr handle = NewHandle(user, sharing);
  if (!handle) return nullptr;
  tagYKS_UserDict record = user_record;
  // Works on a copy, in which a history size of 0 becomes 1, so that there is room for the result
  // being built.
  record.history = std::max<uint16_t>(record.history, 1);

  HistList list(*handle->state->user, handle->directory);
  // A list that opens without a back-end means that the user has no history yet, and one is
  // created before a number is taken from it.
  if (!HistBackendOpen(list) || (list.ops == nullptr && !HistBackendCreate(list, record)) ||
      !ReserveNumber(*handle, list)) {
    return nullptr;
  }
  handle->header = list.header;
  handle->header.user_record = record;
  return handle;
}

HistHandlePtr HistHandleOpen(uint32_t user, ResultNumber number, HistSharing sharing) {
  HistHandlePtr handle = NewHandle(user, sharing);
  if (!handle) return nullptr;
  HistList list(*handle->state->user, handle->directory);
  // Joins before the lookup, so that a removal or a new version from here on reaches this handle
  // through the shared result.
  handle->state->read.result = HistOpenResultJoin(list.user, number);
  const std::optional<HistListedEntry> listed = FindOwnEntry(*handle, list);
  if (!listed) return nullptr;
  handle->header = list.header;
  handle->is_incremental = listed->entry.is_incremental != 0;
  AdoptEntry(*handle, listed->entry);
  if (IsUnreported(*handle, number)) {
    HistNotFoundRaise(number);
    return nullptr;
  }
  if (HistStepOpen(*handle)) return handle;

  // A result in memory files is gone with them, though "HEAD" lists it.
  const bool has_vanished = Y_GetLastError() == Y_ERROR_FILE_OPEN &&
                            !Y_IsValidFileName(HistFilePath(*handle, number, kStepKind).c_str());
  // A missing step file is reported as a missing result. Any other failure to open it keeps its
  // own error.
  if (has_vanished) HistNotFoundRaise(number);
  return nullptr;
}

// Null while the handle has joined no open result, as after HistHandleOpenNew.
tagCRITMUTEX* HistResultMutex(const HistHandle& handle) {
  const std::shared_ptr<HistOpenResult>& result = handle.state->read.result;
  return result ? result->mutex.get() : nullptr;
}

void HistHandleSetError(HistHandle& handle) {
  const MutexLock lock(handle.mutex.get());
  if (!handle.state->error) handle.state->error = SaveLastError();
}

bool HistHandleIsSound(HistHandle& handle) {
  const MutexLock lock(handle.mutex.get());
  return !handle.state->error || Fail(handle.state->error);
}

bool HistDamaged(const File& file) {
  return Fail(ErrorCode::kDamagedResult, OpsOf(file).name(file.get()));
}

std::string HistFilePath(const HistHandle& handle, ResultNumber number, std::string_view kind) {
  const HistBuildState& build = handle.state->build;
  // The number 5 built under the stem 65541 yields paths with 65541 until the commit, and paths
  // with 5 after it. Other numbers are used as they are.
  const bool is_being_built = number == handle.new_number && !build.is_committed;
  return ResultFilePath(handle.directory, is_being_built ? build.stem : number, kind);
}

std::string HistSectPath(const HistHandle& handle, ResultNumber number, uint16_t section) {
  return HistFilePath(handle, number, SectionKind(section));
}

bool HistStepCreate(HistHandle& handle) {
  File& step = handle.state->step;
  if (!step) step = FileCreate(ResultFileOps(), HistFilePath(handle, handle.new_number, kStepKind));
  return step != nullptr;
}

File HistFileOpen(HistHandle& handle, std::string_view kind, int32_t mode) {
  // The check and the opening happen under one lock, so that no change made under that lock can
  // come between them.
  const MutexLock lock(handle.state->user->mutex.get());
  const HistOpenResult& result = *handle.state->read.result;
  if (result.is_gone) {
    HistNotFoundRaise(result.number);
    return nullptr;
  }
  return FileOpen(ResultFileOps(), ResultFilePath(handle.directory, result.number, kind), mode);
}

File HistSectOpen(HistHandle& handle, const HistDatabaseRecord& section, int32_t mode) {
  return HistFileOpen(handle, SectionKind(section.section), mode);
}

bool HistStepOpen(HistHandle& handle) {
  // An open file is kept for later calls until AdoptEntry drops it.
  File& step = handle.state->step;
  if (!step) step = HistFileOpen(handle, kStepKind, Y_FILE_READ);
  return step != nullptr;
}

bool HistEntryRefresh(HistHandle& handle) {
  HistReadState& read = handle.state->read;
  if (read.version == read.result->version) return true;
  HistList list(*handle.state->user, handle.directory);
  const std::optional<HistListedEntry> listed = FindOwnEntry(handle, list);
  if (!listed) return false;
  AdoptEntry(handle, listed->entry);
  // A later pass may have changed the sections of an incremental result, so its records count as
  // unread again. Other results keep theirs.
  read.has_records &= !handle.is_incremental;
  return true;
}

bool HistEntryStore(HistHandle& handle, const HistEntry& entry) {
  HistList list(*handle.state->user, handle.directory);
  const std::optional<HistListedEntry> listed = FindOwnEntry(handle, list);
  if (!listed) return false;
  // The version rises before the write. If the write fails, this handle and the others see a
  // version that is not theirs and reread the entry, instead of relying on a copy that may be
  // wrong.
  ++handle.state->read.result->version;
  if (!HistListPutEntry(list, {listed->index, entry})) return false;
  AdoptEntry(handle, entry);
  return true;
}

void HistSectionAdd(HistHandle& handle, const HistDatabaseRecord& record) {
  const MutexLock lock(handle.mutex.get());
  handle.state->build.sections.push_back(record);
}

void HistDatabaseRecordsInvalidate(HistHandle& handle, uint32_t database, uint32_t view) {
  const MutexLock lock(handle.mutex.get());
  for (HistDatabaseRecord& record : handle.state->build.sections) {
    // A view other than 0 takes out its sections whatever their database. For view 0 and database
    // 12, a section of view 3 over database 12 stays. Records are marked with database 0 and not
    // erased, so the others keep their positions.
    if (record.view == view && (view != 0 || record.database == database)) record.database = 0;
  }
}

// User 0 means every history, and kNoResult the user's whole history. A single result is not
// deleted: if it is the newest, its number is handed back for the next result to replace it. For
// an older one this succeeds and changes nothing.
bool HistRemove(uint32_t user, ResultNumber number) {
  if (user == 0) return RemoveAllHistories();
  if (number == kNoResult) return RemoveHistory(*HistUserInsert(user));

  const HistHandlePtr handle = NewHandle(user, HistSharing::kOneThread);
  if (!handle) return false;
  HistList list(*handle->state->user, handle->directory);
  if (!HistBackendOpen(list)) return false;
  if (list.ops == nullptr) return Fail(ErrorCode::kNoHistory, handle->directory);
  // An empty list has no newest result whose number could be handed back.
  const bool is_released =
      list.header.entry_count != 0 && HistResultNumberRelease(list.header, number);
  return !is_released || list.ops->write_header(list);
}

void HistResultDiscard(uint32_t user, ResultNumber number) {
  if (number == kNoResult) return;
  const ErrorLock lock;
  Guarded(false, [&] {
    const HistHandlePtr handle = NewHandle(user, HistSharing::kOneThread);
    return handle && Discard(*handle, number);
  });
}

}  // namespace kvo
