// The bytes of a memory file: in blocks while the cache has room, and from there on in a spill file
// on disk, at their own offsets.
#pragma once

#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/guards.h"
#include "store/file.h"

namespace kvo {

inline constexpr size_t kMemBlockSize = 4096;

struct MemFile {
  MemFile(uint64_t unique_key, const std::string& history_root);
  ~MemFile();

  const uint64_t key;
  const std::string root;  // below which the spill file lies; the file may outlive the cache
  std::atomic<int64_t> last_use;

  // Guards the rest; the functions below want it held.
  Mutex mutex;
  uint64_t length = 0;
  std::vector<KitBlock<std::byte>> blocks;
  std::string spill_path;   // empty until the file has spilled
  File spill;               // while it is in use
  bool is_sealed = false;   // others rely on it: whoever wants to write takes a copy
  bool is_damaged = false;  // a write to the spill file was lost
};

// The bytes that it has in memory.
inline uint64_t MemFileExtent(const MemFile& file) {
  return uint64_t{file.blocks.size()} * kMemBlockSize;
}
// Memory files in existence.
size_t MemFileCount();

// Answers the bytes read, fewer than asked for only at the end of the file.
std::optional<size_t> MemFileRead(MemFile& file, uint64_t offset, std::span<std::byte> bytes);
// Whatever these two add before `offset`, or up to `length`, reads as zeros.
bool MemFileWrite(MemFile& file, uint64_t offset, std::span<const std::byte> bytes);
bool MemFileResize(MemFile& file, uint64_t length);
// Closes the spill file until it is needed again: there may be more of them than open files.
bool MemFileFlush(MemFile& file);
bool MemFileCopy(MemFile& from, MemFile& to);

// Makes the directories of the spill files anew, without what an earlier run has left in them.
bool SpillDirectoriesCreate(const std::string& root);

}  // namespace kvo
