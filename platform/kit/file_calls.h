// What the kit's file functions share: the test seam, and opening through it.
#pragma once

#include "system.h"

namespace kit {

// Asks the file hook. A refusal looks like a failure of the device.
bool MayCall(Y_FileCall call, const char* path);

// An open file of the operating system, closed with its scope.
struct SystemFile {
  SystemFile() = default;
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;
  ~SystemFile() {
    if (handle != os::kNoHandle) os::Close(handle);
  }

  os::Handle handle = os::kNoHandle;
};

// Fails with Y_ERROR_FILE_OPEN, or Y_ERROR_FILE_CREATE for an access that creates.
bool OpenSystemFile(SystemFile& file, const char* path, os::Access access);

}  // namespace kit
