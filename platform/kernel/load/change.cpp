#include "load/change.h"

#include <algorithm>

#include "catalog/catalog_file.h"
#include "catalog/home.h"
#include "failure.h"

namespace kernel {
namespace {

std::string LockPath(const Change& change) { return change.directory + "/LOCK"; }
std::string DraftPath(const Change& change) { return CatalogPath(change.directory) + ".NEW"; }

bool Exists(const std::string& path) { return Y_IsValidFileName(path.c_str()); }

// Answers whether the file is gone. One that is not is tried again by the next change.
bool Discard(const std::string& path) {
  const ErrorLock no_error;
  return !Exists(path) || Y_DeleteFile(path.c_str());
}

// The files of a change that was never committed follow the last committed one without a gap, and
// are deleted backwards so that it stays that way.
void DiscardUncommitted(const Change& change) {
  uint32_t last = change.last_committed_file;
  while (Exists(NumberedPath(change.directory, last + 1))) ++last;
  while (last > change.last_committed_file) Discard(NumberedPath(change.directory, last--));
  Discard(DraftPath(change));
}

void DiscardRetired(Change& change) {
  std::erase_if(change.catalog.retired_files,
                [&](uint32_t number) { return Discard(NumberedPath(change.directory, number)); });
}

void Retire(Change& change, FileRef& file) {
  if (file.number != 0) change.catalog.retired_files.push_back(file.number);
  file = {};
}

void TakeBack(Change& change) {
  DiscardUncommitted(change);
  if (!change.is_first) return;
  Discard(LockPath(change));
  // A deleted file that is still open keeps its directory from being removed on Windows.
  change.lock.reset();
  if (change.has_made_directory) Y_RemoveDir(change.directory.c_str());
}

// Tidying up never fails a change, nor hides why it failed.
void TidyUp(Change& change, void (*step)(Change&)) {
  const ErrorLock no_error;
  Guarded(false, [&] {
    step(change);
    return true;
  });
}

}  // namespace

Change::~Change() {
  if (is_open) TidyUp(*this, TakeBack);
}

bool BeginChange(const std::string& directory, Change& change) {
  change.directory = directory;
  change.has_made_directory = !Y_IsValidFilePath(directory.c_str());
  if (change.has_made_directory && !Y_CreateDir(directory.c_str())) return false;
  change.lock.reset(Y_LockFile(LockPath(change).c_str()));
  if (change.lock == nullptr) return false;

  if (!ReadCatalog(CatalogPath(directory), change.catalog)) {
    // A catalog that is there but cannot be read must not pass for an empty home.
    change.is_first = Y_GetLastError() == Y_ERROR_FILE_OPEN && Y_GetSystemError() == kNoSuchFile;
    if (!change.is_first) return false;
    Y_ClearError();
  }
  change.last_committed_file = change.catalog.last_file_number;
  change.is_open = true;
  ++change.catalog.generation;
  DiscardUncommitted(change);
  DiscardRetired(change);
  return true;
}

bool CommitChange(Change& change) {
  const std::string draft = DraftPath(change);
  if (!WriteCatalog(draft, change.catalog) ||
      !Y_RenameFile(draft.c_str(), CatalogPath(change.directory).c_str())) {
    return false;
  }
  change.is_open = false;
  NoteCatalogChanged();
  TidyUp(change, DiscardRetired);
  return true;
}

bool CreateSuccessor(Change& change, FileRef& file, SealedWriter& writer) {
  Retire(change, file);
  file.number = ++change.catalog.last_file_number;
  return CreateSealedFile(NumberedPath(change.directory, file.number), writer);
}

bool UpdateStates(Change& change, Database& database, std::span<const RecordState> states) {
  const auto count = [&](RecordState state) {
    return static_cast<uint32_t>(std::count(states.begin() + 1, states.end(), state));
  };
  tagYKS_DatabaseDict& dict = database.dict;
  dict.record_count = database.max_id - count(RecordState::kDeleted);
  if (dict.update_word != YKS_UPDATE_BY_DATE) dict.update_word = change.catalog.generation;
  database.maintenance_date =
      std::max(database.maintenance_date + 1, static_cast<uint32_t>(y_time()));

  if (count(RecordState::kReadable) == database.max_id) {
    Retire(change, database.state_file);
    return true;
  }
  SealedWriter writer;
  return CreateSuccessor(change, database.state_file, writer) &&
         Seal(writer, WriteArray(writer, states), database.state_file.seal);
}

}  // namespace kernel
