// The cache's file system: which names lead to which memory files, and how long those live.
//
// A memory file may have several names, and the cache may keep one that has none. Such a file is
// sealed. Writing to it under one name gives that name a copy, so that each behaves as a file of
// its own and a reference always means the same bytes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/guards.h"
#include "store/file_ops.h"

namespace kvo {

// `root` is the directory of all histories, without its separator. With `memory_files` the result
// files' table gets the memory versions. The budget has been configured.
bool CacheFsStart(const std::string& root, bool memory_files);
// Puts the kit's table back and drops every name. Requests that are still running keep the files
// they hold, but find no names any more; each file goes with its last holder.
void CacheFsClose();

struct CacheFsFigures {
  size_t names = 0;
  size_t name_limit = 0;
  size_t files = 0;
};
CacheFsFigures CacheFsCount();
// What the file system has set aside of the budget's total; the rest is the databases' entries.
uint64_t CacheFsReserve();

// ---- Sharing files ----

// Seals and answers the memory file of that name; null when there is none.
std::shared_ptr<MemFile> MemFileSeal(const std::string& path);
// Seals a file and keeps it after its last name has gone, until the trim frees it.
void MemFileKeep(const std::shared_ptr<MemFile>& file);
// Makes `path` one more name of a sealed file, in place of whatever had that name. False when
// there are too many names.
bool MemFileRegister(const std::string& path, std::shared_ptr<MemFile> file);
// Frees the kept files that have no name and no handle, by their age and the pressure on the cache.
void MemFileTrim();

// The names that lead to memory files.
std::vector<std::string> MemFileNames();

// ---- For the file operations ----

// What a name and the handles opened under it have in common. It outlives the name while they do.
struct MemFileLink {
  Mutex mutex;  // guards `file`, and is taken before that file's own
  std::shared_ptr<MemFile> file;
};

std::shared_ptr<MemFileLink> MemFileLinkTo(std::shared_ptr<MemFile> file);
// Below `root`, the directory of all histories.
std::shared_ptr<MemFile> MemFileNew(const std::string& root);
std::shared_ptr<MemFileLink> MemFileFind(std::string_view path);
// Gives the name a new, empty memory file. Null when there is no room for one; the name is then
// free for a disk file.
std::shared_ptr<MemFileLink> MemFileCreate(const std::string& path);
// Answers whether there was such a name.
bool MemFileNameDrop(std::string_view path);
// Drops every name that begins with `prefix`.
void MemFileNamesDrop(std::string_view prefix);

}  // namespace kvo
