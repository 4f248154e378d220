// The file operations over memory files. A file that is on disk already, or for which the cache has
// no room, is a disk file behind the same kind of handle; no caller can tell the two apart.
#pragma once

#include <memory>

#include "store/file.h"

namespace kvo {

const CacheFileOps& MemoryFileOps();

// Opens a sealed memory file for reading, whether or not it has a name.
File MemFileOpen(std::shared_ptr<MemFile> file);

// Copies the rest of `from` to `to`, and closes that.
bool CacheFileCopy(const File& from, File to);

// A file that does not exist is no failure.
bool CacheDiskFileDelete(const char* path);

}  // namespace kvo
