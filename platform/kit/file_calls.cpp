#include "file_calls.h"

#include <atomic>

#include "error.h"

namespace kit {
namespace {

std::atomic<int (*)(Y_FileCall, const char*)> file_hook;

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
