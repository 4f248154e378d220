// The table through which result files are handled, so that the same code works on disk files and
// on the cache's memory files.
#pragma once

#include <cstdint>
#include <memory>

#include "jxrkit.h"

namespace kvo {

struct MemFile;

// Refers to a memory file, and stays safe to use after the file is gone.
using MemFileRef = std::weak_ptr<MemFile>;

// Each operation is the kit's function of that role or keeps its contract. A handle means something
// only to the table that made it.
struct CacheFileOps {
  void (*overflow)(tagHYFILE* file);
  int (*error)(tagHYFILE* file);
  int (*delete_file)(const char* path);
  size_t (*write)(tagHYFILE* file, const void* buffer, size_t count);
  tagHYFILE* (*append)(const char* path, int32_t mode);
  int (*offset_within)(tagHYFILE* file, uint32_t* offset, uint32_t limit);
  int (*remove_dir)(const char* path);
  int (*offset)(tagHYFILE* file, uint64_t* offset);
  int (*at_end)(tagHYFILE* file);
  int (*close)(tagHYFILE* file);
  MemFileRef (*memory_file)(tagHYFILE* file);
  tagHYFILE* (*create)(const char* path, int32_t mode);
  tagHYFILE* (*open)(const char* path, int32_t mode);
  int (*flush)(tagHYFILE* file);
  int (*seek)(tagHYFILE* file, uint64_t offset);
  int (*seek_back)(tagHYFILE* file, uint64_t distance);
  int (*delete_files)(const char* directory, const char* pattern);
  // Only the files on disk: a memory file outlives no process, and so is never left behind.
  int (*list_files)(const char* directory, Y_FileNameVisitor visit, void* context);
  int (*truncate)(tagHYFILE* file, uint64_t size);
  int (*seek_fore)(tagHYFILE* file, uint64_t distance);
  int (*seek_end)(tagHYFILE* file);
  const char* (*name)(tagHYFILE* file);
  size_t (*read)(tagHYFILE* file, void* buffer, size_t count, int exact);
};

// Always the kit's: for the files that stay on disk.
const CacheFileOps& DiskFileOps();
// The kit's, or the memory versions while the cache runs with memory files.
const CacheFileOps& ResultFileOps();
void ResultFileOpsSet(const CacheFileOps& ops);

}  // namespace kvo
