// Calls that work on the names of files and directories.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "characters.h"
#include "error.h"
#include "file_calls.h"

using namespace kit;

namespace {

bool JoinPath(const char* directory, const char* name, char path[Y_PATH_SIZE]) {
  const size_t length = std::strlen(directory);
  // An empty directory gets no separator, which would turn a relative name into one at the root.
  // The flag is also the precision of `%.*s`, so one or no character is printed: with '/' as
  // separator, "a" and "b" give "a/b", as do "a/" and "b".
  const bool separate = length > 0 && !os::IsSeparator(directory[length - 1]);
  return std::snprintf(path, Y_PATH_SIZE, "%s%.*s%s", directory, separate, &os::kSeparator, name) <
             Y_PATH_SIZE ||
         Fail(Y_ERROR_DIRECTORY, directory);
}

// Of the process and a serial number, in hexadecimal.
#define Y_TEMP_NAME_FORM "JXR%X_%X.TMP"

bool IsMissing() { return os::LastError() == os::kNoSuchFile; }

// Another thread may be clearing the same directory.
bool DeleteUnlessMissing(const char* path) {
  // A call refused by the hook leaves kInputOutputError as the last error, so it is not mistaken
  // for a missing file.
  return (MayCall(Y_FILE_CALL_DELETE, path) && os::Delete(path)) || IsMissing() ||
         FailSystem(Y_ERROR_FILE_DELETE, path);
}

// Hands `visit` the name and the path of each entry, and whether it is a directory. An entry that
// fails does not keep the others from being visited. A missing directory has no entries.
template <typename Visit>
bool ForEachEntry(const char* directory, Visit visit) {
  bool ok = true;
  auto step = [&](const char* name, bool is_directory) {
    char path[Y_PATH_SIZE];
    // `&=` evaluates its right side even after a failure, unlike `&&`, so later entries are still
    // visited. An entry whose path is too long fails without reaching `visit`.
    ok &= JoinPath(directory, name, path) && visit(name, path, is_directory);
  };
  // A lambda without captures converts to a plain function pointer; `step` itself travels through
  // the context.
  const os::EntryVisitor call_step = [](const char* name, bool is_directory, void* context) {
    (*static_cast<decltype(step)*>(context))(name, is_directory);
  };
  if (MayCall(Y_FILE_CALL_DIRECTORY, directory) && os::ListDirectory(directory, call_step, &step)) {
    return ok;
  }
  return IsMissing() || FailSystem(Y_ERROR_DIRECTORY, directory);
}

}  // namespace

// Here a missing file is a failure, unlike in the calls that clear a directory.
int Y_DeleteFile(const char* path) {
  return (MayCall(Y_FILE_CALL_DELETE, path) && os::Delete(path)) ||
         FailSystem(Y_ERROR_FILE_DELETE, path);
}

int Y_DeleteFiles(const char* directory, const char* pattern) {
  return ForEachEntry(directory, [&](const char* name, const char* path, bool is_directory) {
    return is_directory || !MatchesPattern(name, pattern, {.any_run = '*'}, Y_CHARSET_UTF8) ||
           DeleteUnlessMissing(path);
  });
}

int Y_ListFiles(const char* directory, Y_FileNameVisitor visit, void* context) {
  return ForEachEntry(directory, [&](const char* name, const char*, bool is_directory) {
    if (!is_directory) visit(name, context);
    return true;
  });
}

// Both the hook and the error get the target's name, not the source's.
int Y_RenameFile(const char* from, const char* to) {
  return (MayCall(Y_FILE_CALL_RENAME, to) && os::Rename(from, to)) ||
         FailSystem(Y_ERROR_FILE_CREATE, to);
}

int Y_CreateDir(const char* path) {
  if (MayCall(Y_FILE_CALL_DIRECTORY, path) && os::MakeDirectory(path)) return 1;
  // A directory that is already there counts as success, but a file of that name does not.
  return (os::LastError() == os::kAlreadyExists && Y_IsValidFilePath(path)) ||
         FailSystem(Y_ERROR_DIRECTORY, path);
}

int Y_RemoveDir(const char* path) {
  if (*path == '\0') return Fail(Y_ERROR_ARGUMENT);
  // Subdirectories are removed depth first, because the final call takes only an empty directory.
  // A path that does not exist passes both steps and counts as removed.
  const bool emptied = ForEachEntry(path, [](const char*, const char* entry, bool is_directory) {
    return is_directory ? Y_RemoveDir(entry) != 0 : DeleteUnlessMissing(entry);
  });
  if (!emptied) return 0;
  return (MayCall(Y_FILE_CALL_DIRECTORY, path) && os::DeleteEmptyDirectory(path)) || IsMissing() ||
         FailSystem(Y_ERROR_DIRECTORY, path);
}

int Y_IsValidFileName(const char* path) {
  const std::optional<tagHYFSTATUS> status = os::Status(path);
  return status && !status->is_directory;
}

int Y_IsValidFilePath(const char* path) {
  const std::optional<tagHYFSTATUS> status = os::Status(path);
  return status && status->is_directory;
}

int Y_GetFileStatus(const char* path, tagHYFSTATUS* status, int32_t error_code) {
  const std::optional<tagHYFSTATUS> found = os::Status(path);
  if (!found) return FailSystem(error_code, path);
  *status = *found;
  return 1;
}

int Y_IsOtherProcessTempName(const char* name) {
  unsigned process = 0;
  unsigned serial = 0;
  int length = 0;
  // `%n` is not counted in sscanf's result and is stored only once ".TMP" has matched, so a
  // positive length proves the whole form. "JXR1A_2.TMP" gives process 26, serial 2 and length 11;
  // "JXR1A_2" also gives 2 fields, but leaves the length 0.
  const bool is_temporary =
      std::sscanf(name, Y_TEMP_NAME_FORM "%n", &process, &serial, &length) == 2 && length > 0 &&
      name[length] == '\0';
  return is_temporary && process != os::ProcessId();
}

// Creates the file as well as naming it, which reserves the name; the handle closes on return and
// the empty file stays.
int Y_MakeTempFileName(const char* directory, char path[Y_PATH_SIZE]) {
  static std::atomic<uint32_t> serial;
  char place[Y_PATH_SIZE];  // a copy, since `directory` may be `path` itself
  if (directory ? !JoinPath(directory, "", place) : !os::TemporaryDirectory(place)) {
    return Fail(Y_ERROR_DIRECTORY, directory);
  }
  SystemFile file;
  do {
    char name[sizeof "JXRFFFFFFFF_FFFFFFFF.TMP"];
    // The atomic increment gives threads of one process different serials.
    std::snprintf(name, sizeof name, Y_TEMP_NAME_FORM, os::ProcessId(), ++serial);
    if (!JoinPath(place, name, path)) return 0;
    // Only a name already taken leads to another try. A refusal by the hook sets a different error
    // and so ends the loop.
    if (MayCall(Y_FILE_CALL_CREATE, path)) file.handle = os::Open(path, os::Access::kCreateNew);
  } while (file.handle == os::kNoHandle && os::LastError() == os::kAlreadyExists);
  return file.handle != os::kNoHandle || FailSystem(Y_ERROR_FILE_CREATE, path);
}

int Y_AppendSubdirSymbol(char path[Y_PATH_SIZE]) {
  // snprintf may not write over its own source, hence the second buffer; on failure `path` stays
  // as it was.
  char joined[Y_PATH_SIZE];
  return JoinPath(path, "", joined) && std::strcpy(path, joined);
}

void Y_DeappendSubdirSymbol(char* path) {
  // The root is nothing but its separator, and keeps it.
  const size_t length = std::strlen(path);
  if (length > 1 && os::IsSeparator(path[length - 1])) path[length - 1] = '\0';
}

uint32_t Y_GetFileOpenLimit(void) { return os::OpenFileLimit(); }
