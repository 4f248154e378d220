/*
 * Stores a file's bytes in blocks from offset 0 and, once a block is refused, the rest in a spill
 * file at the same offsets. Reads and writes first serve what the blocks cover and pass the
 * remaining tail to the spill file. After the first spill no block is added until a resize fits
 * the whole file into its blocks again. A lost spill write marks the file damaged, and reads,
 * writes and resizes then fail.
 */
#include "store/memory_file.h"

#include <algorithm>
#include <cstdio>

#include "store/budget.h"

namespace kvo {
namespace {

constexpr uint32_t kSpillDirectories = 256;

constinit std::atomic<size_t> file_count = 0;

std::string SpillRoot(const std::string& root) { return root + "/cache"; }

std::string SpillDirectory(const std::string& root, uint64_t key) {
  return SpillRoot(root) + "/" + std::to_string(key % kSpillDirectories);
}

// The low half of the key comes first: key 0x100000002 gives "/cache/2/C.2.1" below the root. Each
// half has at most eight hex digits, which is what the buffer is sized for.
std::string SpillPath(const MemFile& file) {
  char name[sizeof "/C.FFFFFFFF.FFFFFFFF"];
  std::snprintf(name, sizeof name, "/C.%X.%X", static_cast<unsigned>(file.key),
                static_cast<unsigned>(file.key >> 32));
  return SpillDirectory(file.root, file.key) + name;
}

// Asks for the path and not the handle, because a flush closes the handle while bytes remain on
// disk.
bool IsSpilled(const MemFile& file) { return !file.spill_path.empty(); }

bool MemFileSpillOpen(MemFile& file) {
  if (file.spill) return true;
  if (IsSpilled(file)) {
    file.spill = FileOpen(DiskFileOps(), file.spill_path, Y_FILE_UPDATE);
    return file.spill != nullptr;
  }
  // Removing all histories takes these directories with it.
  std::string path = SpillPath(file);
  if (!Y_CreateDir(SpillRoot(file.root).c_str()) ||
      !Y_CreateDir(SpillDirectory(file.root, file.key).c_str())) {
    return false;
  }
  file.spill = FileCreate(DiskFileOps(), path);
  // The path is recorded only once the file exists, so a failed creation leaves the file unspilled
  // and still able to take blocks.
  if (file.spill) file.spill_path = std::move(path);
  return file.spill != nullptr;
}

void SpillDelete(MemFile& file) {
  if (!IsSpilled(file)) return;
  const ErrorLock lock;
  file.spill.reset();
  Y_DeleteFile(file.spill_path.c_str());
  file.spill_path.clear();
}

// A refused block is no error: the bytes go to the spill file.
bool MemFileBlockAppend(MemFile& file) {
  // A block added after the spill would cover offsets whose bytes lie in the spill file, and reads
  // would then take them from the block.
  if (IsSpilled(file) || !CacheHasRoom(kMemBlockSize)) return false;
  const ErrorLock lock;
  KitBlock<std::byte> block(static_cast<std::byte*>(Y_MemAlloc(kMemBlockSize, 0)));
  if (!block) return false;
  file.blocks.push_back(std::move(block));
  cache_budget.files += kMemBlockSize;
  return true;
}

void FreeBlocksBeyond(MemFile& file, uint64_t length) {
  // Frees whole blocks only. With three blocks and a length of 5000, 12288 >= 9096 frees one, and
  // 8192 >= 9096 fails, so two stay.
  while (MemFileExtent(file) >= length + kMemBlockSize) {
    file.blocks.pop_back();
    cache_budget.files -= kMemBlockSize;
  }
}

// Hands `visit` the pieces of blocks that hold the bytes from `offset` to `end`, as far as there
// are blocks.
template <typename Visit>
void ForEachPiece(MemFile& file, uint64_t offset, uint64_t end, Visit visit) {
  // With two blocks, offset 4000 and end 9000, the end becomes 8192 and the pieces are 96 and 4096
  // bytes; the caller still has 808 to handle. An offset beyond the blocks gives no piece.
  for (end = std::min(end, MemFileExtent(file)); offset < end;) {
    const auto within = static_cast<size_t>(offset % kMemBlockSize);
    const auto size = static_cast<size_t>(std::min<uint64_t>(kMemBlockSize - within, end - offset));
    std::byte* block = file.blocks[static_cast<size_t>(offset / kMemBlockSize)].get();
    visit(std::span(block + within, size));
    offset += size;
  }
}

// Takes blocks for the bytes up to `end`, and clears those between the length and `clear_end`.
void Grow(MemFile& file, uint64_t end, uint64_t clear_end) {
  while (MemFileExtent(file) < end && MemFileBlockAppend(file)) {
  }
  // Shrinking leaves old bytes in the last block, so a gap has to be cleared before it becomes
  // part of the file.
  ForEachPiece(file, file.length, clear_end, [](std::span<std::byte> piece) {
    std::fill(piece.begin(), piece.end(), std::byte{});
  });
}

bool IsIntact(const MemFile& file) {
  return !file.is_damaged || Fail(static_cast<ErrorCode>(Y_ERROR_FILE_WRITE), file.spill_path);
}

bool NoteOutcome(MemFile& file, bool written) {
  if (!written) file.is_damaged = true;
  return written;
}

}  // namespace

MemFile::MemFile(uint64_t unique_key, const std::string& history_root)
    : key(unique_key),
      root(history_root),
      last_use(y_time()),
      mutex(OrUnwind(Y_CreateCritMutex())) {
  ++file_count;
}

MemFile::~MemFile() {
  // The blocks are freed through FreeBlocksBeyond because that is what takes them off
  // cache_budget.files; the vector's own destructor would not.
  SpillDelete(*this);
  FreeBlocksBeyond(*this, 0);
  --file_count;
}

size_t MemFileCount() { return file_count; }

std::optional<size_t> MemFileRead(MemFile& file, uint64_t offset, std::span<std::byte> bytes) {
  if (!IsIntact(file)) return std::nullopt;
  // The inner minimum makes an offset past the end leave 0 bytes instead of wrapping around.
  const uint64_t left = file.length - std::min(file.length, offset);
  const auto count = static_cast<size_t>(std::min<uint64_t>(bytes.size(), left));
  bytes = bytes.first(count);
  ForEachPiece(file, offset, offset + count, [&](std::span<std::byte> piece) {
    std::copy(piece.begin(), piece.end(), bytes.begin());
    bytes = bytes.subspan(piece.size());
  });
  // What the blocks did not supply is the tail of the range. With one block, length 5000 and
  // offset 4000, the count is at most 1000: the block gives 96 and the other 904 are read at 4096.
  if (!bytes.empty() && !(MemFileSpillOpen(file) &&
                          FileReadArray(file.spill, offset + count - bytes.size(), bytes))) {
    return std::nullopt;
  }
  return count;
}

bool MemFileWrite(MemFile& file, uint64_t offset, std::span<const std::byte> bytes) {
  if (!IsIntact(file)) return false;
  const uint64_t end = offset + bytes.size();
  Grow(file, end, offset);
  ForEachPiece(file, offset, end, [&](std::span<std::byte> piece) {
    std::copy_n(bytes.begin(), piece.size(), piece.begin());
    bytes = bytes.subspan(piece.size());
  });
  if (!bytes.empty() &&
      !(MemFileSpillOpen(file) &&
        NoteOutcome(file, FileWriteArray(file.spill, end - bytes.size(), bytes)))) {
    return false;
  }
  // The length moves last, so a failed write does not extend the file, though bytes in its blocks
  // may have changed already.
  file.length = std::max(file.length, end);
  return true;
}

bool MemFileResize(MemFile& file, uint64_t length) {
  if (!IsIntact(file)) return false;
  Grow(file, length, length);
  if (length <= MemFileExtent(file)) {
    // The blocks now cover the whole length, so nothing in the spill file belongs to the file any
    // more. Deleting it also lets later growth take blocks again.
    SpillDelete(file);
    FreeBlocksBeyond(file, length);
  } else if (!MemFileSpillOpen(file) ||
             !NoteOutcome(file, Y_TruncateFile(file.spill.get(), length))) {
    return false;
  }
  file.length = length;
  return true;
}

bool MemFileFlush(MemFile& file) {
  // The close comes first so that the handle is given up even when the file was damaged before;
  // IsIntact then reports that earlier loss.
  return NoteOutcome(file, FileClose(file.spill)) && IsIntact(file);
}

bool MemFileCopy(MemFile& from, MemFile& to) {
  std::byte piece[kMemBlockSize];
  // Continues from the length of `to`, which must therefore be empty or hold the same beginning.
  // 9000 bytes go in steps of 4096, 4096 and 808.
  while (to.length < from.length) {
    const std::optional<size_t> count = MemFileRead(from, to.length, piece);
    if (!count || !MemFileWrite(to, to.length, std::span(piece, *count))) return false;
  }
  return MemFileFlush(from);
}

bool SpillDirectoriesCreate(const std::string& root) {
  if (!Y_RemoveDir(SpillRoot(root).c_str()) || !Y_CreateDir(SpillRoot(root).c_str())) return false;
  for (uint32_t key = 0; key < kSpillDirectories; ++key) {
    if (!Y_CreateDir(SpillDirectory(root, key).c_str())) return false;
  }
  return true;
}

}  // namespace kvo
