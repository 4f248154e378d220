#include "file_calls.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "error.h"

namespace kit {
namespace {

using FileHook = int (*)(Y_FileCall, const char*);

// With JXR_KILL_AT_WRITE=n in its environment, the process kills itself just before its n-th call
// that changes a file (a create, write, truncate, rename or delete), so that a test can see what a
// crash at that point leaves on the disk. Unset, no hook is installed and it costs nothing.
constexpr char kKillVariable[] = "JXR_KILL_AT_WRITE";
std::atomic<long long> changes_left;

bool ChangesAFile(Y_FileCall call) {
  return call == Y_FILE_CALL_CREATE || call == Y_FILE_CALL_WRITE || call == Y_FILE_CALL_TRUNCATE ||
         call == Y_FILE_CALL_RENAME || call == Y_FILE_CALL_DELETE;
}

int KillsAtChange(Y_FileCall call, const char* path) {
  if (ChangesAFile(call) && --changes_left == 0) {
    std::fprintf(stderr, "killed before file call %d on %s\n", static_cast<int>(call),
                 path ? path : "");
    os::Kill();
  }
  return 1;
}

FileHook HookOfEnvironment() {
  const char* count = std::getenv(kKillVariable);
  if (!count) return nullptr;
  changes_left = std::strtoll(count, nullptr, 10);
  return changes_left > 0 ? KillsAtChange : nullptr;
}

std::atomic<FileHook> file_hook = HookOfEnvironment();

}  // namespace

bool MayCall(Y_FileCall call, const char* path) {
  const auto hook = file_hook.load();
  if (!hook || hook(call, path)) return true;
  os::SetError(os::kInputOutputError);
  return false;
}

bool OpenSystemFile(SystemFile& file, const char* path, os::Access access) {
  const bool creates = access != os::Access::kRead && access != os::Access::kUpdate;
  if (MayCall(creates ? Y_FILE_CALL_CREATE : Y_FILE_CALL_OPEN, path)) {
    file.handle = os::Open(path, access);
  }
  return file.handle != os::kNoHandle ||
         FailSystem(creates ? Y_ERROR_FILE_CREATE : Y_ERROR_FILE_OPEN, path);
}

}  // namespace kit

void Y_SetFileHook(int (*hook)(Y_FileCall call, const char* path)) { kit::file_hook = hook; }
