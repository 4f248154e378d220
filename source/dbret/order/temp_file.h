// A file on disk that is deleted with its owner, unless it has been given a lasting name.
#pragma once

#include <string>

#include "base/error.h"

namespace kvo {

struct TempFile {
  char path[Y_PATH_SIZE] = {};  // empty: there is none

  TempFile() = default;
  ~TempFile() {
    const ErrorLock lock;
    if (path[0] != '\0') Y_DeleteFile(path);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
};

inline bool TempFileForgetIf(TempFile& file, bool is_gone) {
  if (is_gone) file.path[0] = '\0';
  return is_gone;
}

inline bool TempFileMake(TempFile& file, const std::string& directory) {
  return !TempFileForgetIf(file, !Y_MakeTempFileName(directory.c_str(), file.path));
}

inline bool TempFileDelete(TempFile& file) {
  return TempFileForgetIf(file, Y_DeleteFile(file.path));
}

inline bool TempFileRename(TempFile& file, const std::string& path) {
  return TempFileForgetIf(file, Y_RenameFile(file.path, path.c_str()));
}

}  // namespace kvo
