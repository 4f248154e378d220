/*
 * Puts one table of file operations over both memory files and disk files. Opening by name asks
 * for a memory file first and falls back to the disk, and the new handle records which of the two
 * it got, so that the slots for open files can dispatch on it. A memory handle reaches its
 * contents through a link, whose file is swapped for a copy when a sealed one is written. Position
 * and error state belong to the handle, while the link and its file are used under their mutexes,
 * the link's before the file's.
 */
#include "store/cache_file.h"

#include <string_view>

#include "base/text.h"
#include "store/memory_file.h"
#include "store/retcachefs.h"

namespace kvo {
namespace {

constexpr uint64_t kLargestOffset = INT64_MAX;
constexpr auto kWriteFailed = static_cast<ErrorCode>(Y_ERROR_FILE_WRITE);

// It belongs to one thread at a time.
struct CacheFileHandle {
  tagHYFILE* disk = nullptr;  // when it is a disk file, and then nothing else is used

  std::shared_ptr<MemFileLink> link{};
  std::string path{};
  bool is_writable = false;
  uint64_t position = 0;
  // Stays set for the life of the handle, even if later reads succeed.
  bool read_failed = false;
  ErrorCode write_error = ErrorCode::kNone;  // once a write is lost, later ones are refused
};

// Valid only for pointers that NewHandle made, since the cast checks nothing; a bare disk file
// must not come here.
CacheFileHandle& HandleOf(tagHYFILE* file) { return *reinterpret_cast<CacheFileHandle*>(file); }

tagHYFILE* NewHandle(CacheFileHandle handle) {
  return reinterpret_cast<tagHYFILE*>(new CacheFileHandle(std::move(handle)));
}

// Runs `work` on the handle's memory file under its locks.
template <typename Work>
auto WithFile(const CacheFileHandle& handle, Work work) {
  // The link's lock comes first because it guards which file the link points to; without it the
  // file could be swapped before its own mutex is taken.
  const MutexLock link_lock(handle.link->mutex.get());
  const MutexLock file_lock(handle.link->file->mutex.get());
  return work(*handle.link->file);
}

bool NoWriteLost(const CacheFileHandle& handle) {
  return handle.write_error == ErrorCode::kNone || Fail(handle.write_error, handle.path);
}

// The same for work that changes it: a sealed file gives way to a copy.
template <typename Work>
bool ChangeFile(CacheFileHandle& handle, Work work) {
  // Refusing a handle opened for reading is not recorded as a lost write, so its error state stays
  // as it was.
  if (!handle.is_writable) return Fail(kWriteFailed, handle.path);
  if (!NoWriteLost(handle)) return false;
  const bool changed = Guarded(false, [&] {
    std::shared_ptr<MemFile> replaced;  // has to outlive its lock
    return WithFile(handle, [&](MemFile& file) {
      if (!file.is_sealed) return work(file);
      // The change goes to the copy, which enters the link only once both steps have succeeded. On
      // failure the link keeps the sealed file, and the sealed file itself is never altered.
      replaced = MemFileNew(file.root);
      if (!MemFileCopy(file, *replaced) || !work(*replaced)) return false;
      // From here on, whoever shares the link sees the copy. The old file moves into `replaced`,
      // because its mutex is still held until WithFile returns.
      handle.link->file.swap(replaced);
      return true;
    });
  });
  if (!changed) handle.write_error = kWriteFailed;
  return changed;
}

uint64_t Length(const CacheFileHandle& handle) {
  return WithFile(handle, [](const MemFile& file) { return file.length; });
}

// ---- The operations on an open memory file ----

void Y_CacheOverflowFile(CacheFileHandle& handle) {
  // Recorded as a lost write, so later writes, the flush and the close fail too.
  handle.write_error = ErrorCode::kFileTooLarge;
  Fail(handle.write_error, handle.path);
}

int Y_CacheFileError(CacheFileHandle& handle) {
  return handle.read_failed || handle.write_error != ErrorCode::kNone;
}

size_t Y_CacheReadFile(CacheFileHandle& handle, void* buffer, size_t count, int exact) {
  const std::optional<size_t> done = Guarded(std::optional<size_t>(), [&] {
    return WithFile(handle, [&](MemFile& file) {
      return MemFileRead(file, handle.position, {static_cast<std::byte*>(buffer), count});
    });
  });
  // Moves by what was read, even when an exact read then fails: with 4 bytes left and 10 asked
  // for, the position advances by 4 and the result is 0.
  handle.position += done.value_or(0);
  // A short count is a normal result unless `exact` is set, and 0 then just means the end.
  if (done && (!exact || *done == count)) return *done;
  if (done) Fail(ErrorCode::kBadFileSize, handle.path);
  handle.read_failed = true;
  return 0;
}

size_t Y_CacheWriteFile(CacheFileHandle& handle, const void* buffer, size_t count) {
  const auto write = [&](MemFile& file) {
    return MemFileWrite(file, handle.position, {static_cast<const std::byte*>(buffer), count});
  };
  // An empty write stops before ChangeFile, so it does not cause a sealed file to be copied.
  if (count == 0 || !ChangeFile(handle, write)) return 0;
  handle.position += count;
  return count;
}

int Y_CacheTruncateFile(CacheFileHandle& handle, uint64_t size) {
  if (!ChangeFile(handle, [&](MemFile& file) { return MemFileResize(file, size); })) return 0;
  // A position beyond the new end is pulled back to it; one before it stays.
  handle.position = std::min(handle.position, size);
  return 1;
}

int Y_CacheFlushFile(CacheFileHandle& handle) {
  // Reports a write lost earlier as well, so a caller that checks only the flush or the close
  // still learns of it.
  return WithFile(handle, MemFileFlush) && NoWriteLost(handle);
}

int Y_CacheSeekFile(CacheFileHandle& handle, uint64_t offset) {
  // The file's length is not consulted, so a position past the end is accepted.
  if (offset > kLargestOffset) return Fail(ErrorCode::kSeekFailed);
  handle.position = offset;
  return 1;
}

int Y_CacheSeekFileFore(CacheFileHandle& handle, uint64_t distance) {
  // Compared by subtraction because the sum could wrap around for a huge distance.
  if (distance > kLargestOffset - handle.position) {
    return Fail(ErrorCode::kSeekFailed, "Y_CacheSeekFileFore");
  }
  return Y_CacheSeekFile(handle, handle.position + distance);
}

int Y_CacheSeekFileBack(CacheFileHandle& handle, uint64_t distance) {
  if (distance > handle.position) return Fail(ErrorCode::kSeekFailed, "Y_CacheSeekFileBack");
  return Y_CacheSeekFile(handle, handle.position - distance);
}

int Y_CacheSeekFileEnd(CacheFileHandle& handle) { return Y_CacheSeekFile(handle, Length(handle)); }

// Not a test for equality, since a seek or another handle's truncation can leave the position past
// the end.
int Y_CacheEndOfFile(CacheFileHandle& handle) { return handle.position >= Length(handle); }

int Y_CacheGetFileOffset(CacheFileHandle& handle, uint64_t* offset) {
  *offset = handle.position;
  return 1;
}

int Y_CacheGetFileOffsetEx(CacheFileHandle& handle, uint32_t* offset, uint32_t limit) {
  // A position equal to the limit still passes.
  if (handle.position > limit) return Fail(ErrorCode::kFileTooLarge, handle.path);
  *offset = static_cast<uint32_t>(handle.position);
  return 1;
}

const char* Y_CacheGetFileName(CacheFileHandle& handle) { return handle.path.c_str(); }

// A slot of the table: the kit's function for a disk file, else the one above.
template <auto kOnDisk, auto kInMemory, typename... Arguments>
auto Either(tagHYFILE* file, Arguments... arguments) {
  CacheFileHandle& handle = HandleOf(file);
  return handle.disk ? kOnDisk(handle.disk, arguments...) : kInMemory(handle, arguments...);
}

MemFileRef Y_CacheGetMemFileRef(tagHYFILE* file) {
  const CacheFileHandle& handle = HandleOf(file);
  if (handle.disk) return {};
  // Keeps ChangeFile from swapping the file while the pointer is being copied.
  const MutexLock lock(handle.link->mutex.get());
  return handle.link->file;
}

int Y_CacheCloseFile(tagHYFILE* file) {
  if (file == nullptr) return 1;
  // Takes ownership first, so the handle is freed after the call below, whether or not that
  // succeeds.
  const std::unique_ptr<CacheFileHandle> handle(&HandleOf(file));
  // A memory file has nothing to close but the handle; flushing it supplies the result.
  return Either<Y_CloseFile, Y_CacheFlushFile>(file);
}

// ---- The operations on names ----

// A handle on the memory file that `find` comes up with, else on the disk file.
template <auto kOpenOnDisk, typename Find>
tagHYFILE* OpenEither(const char* path, int32_t mode, bool is_writable, Find find) {
  return Guarded<tagHYFILE*>(nullptr, [&]() -> tagHYFILE* {
    if (std::shared_ptr<MemFileLink> link = find(path)) {
      CacheFileHandle handle{.link = std::move(link), .path = path, .is_writable = is_writable};
      WithFile(handle, [](MemFile& file) { file.last_use = y_time(); });
      return NewHandle(std::move(handle));
    }
    // Owns the disk file until a handle refers to it, so it is not leaked if allocating the handle
    // throws. Only then is it released.
    File disk(kOpenOnDisk(path, mode), {&DiskFileOps()});
    tagHYFILE* handle = disk ? NewHandle({.disk = disk.get()}) : nullptr;
    static_cast<void>(disk.release());
    return handle;
  });
}

tagHYFILE* Y_CacheCreateFile(const char* path, int32_t mode) {
  return OpenEither<Y_CreateFile>(path, mode, true, [](const char* name) {
    // A name already in memory, or not yet on disk, gets a memory file. A null from either branch
    // sends OpenEither to the disk.
    return MemFileFind(name) || !Y_IsValidFileName(name) ? MemFileCreate(name) : nullptr;
  });
}

tagHYFILE* Y_CacheOpenFile(const char* path, int32_t mode) {
  return OpenEither<Y_OpenFile>(path, mode, mode != Y_FILE_READ, MemFileFind);
}

tagHYFILE* Y_CacheAppendFile(const char* path, int32_t mode) {
  tagHYFILE* file = OpenEither<Y_AppendFile>(path, mode, true, MemFileFind);
  // A memory handle starts at position 0. The end is looked up once, here; later writes follow the
  // handle's own position.
  if (file != nullptr && !HandleOf(file).disk) Y_CacheSeekFileEnd(HandleOf(file));
  return file;
}

int Y_CacheDeleteFile(const char* path) {
  // The disk is tried only when no name was dropped from memory.
  return MemFileNameDrop(path) || CacheDiskFileDelete(path);
}

// Drops the names in `directory` that begin with `start`.
bool DropNamesIn(const char* directory, std::string_view start) {
  char prefix[Y_PATH_SIZE];
  SetField(prefix, directory);
  // The separator keeps a directory `ab` from also matching names under `abc`.
  return Y_AppendSubdirSymbol(prefix) && Guarded(false, [&] {
           MemFileNamesDrop(std::string(prefix).append(start));
           return true;
         });
}

int Y_CacheDeleteFiles(const char* directory, const char* pattern) {
  const std::string_view text = pattern;
  // Names in memory are matched by the text before the first star: `ab*` drops those that begin
  // with `ab`. Without a star the whole pattern is the start.
  return DropNamesIn(directory, text.substr(0, text.find('*'))) &&
         Y_DeleteFiles(directory, pattern);
}

// The empty start matches every name below the directory.
int Y_CacheRemoveDir(const char* path) { return DropNamesIn(path, {}) && Y_RemoveDir(path); }

constexpr CacheFileOps kMemoryFileOps = {
    .overflow = Either<Y_OverflowFile, Y_CacheOverflowFile>,
    .error = Either<Y_FileError, Y_CacheFileError>,
    .delete_file = Y_CacheDeleteFile,
    .write = Either<Y_WriteFile, Y_CacheWriteFile, const void*, size_t>,
    .append = Y_CacheAppendFile,
    .offset_within = Either<Y_GetFileOffsetEx, Y_CacheGetFileOffsetEx, uint32_t*, uint32_t>,
    .remove_dir = Y_CacheRemoveDir,
    .offset = Either<Y_GetFileOffset, Y_CacheGetFileOffset, uint64_t*>,
    .at_end = Either<Y_EndOfFile, Y_CacheEndOfFile>,
    .close = Y_CacheCloseFile,
    .memory_file = Y_CacheGetMemFileRef,
    .create = Y_CacheCreateFile,
    .open = Y_CacheOpenFile,
    .flush = Either<Y_FlushFile, Y_CacheFlushFile>,
    .seek = Either<Y_SeekFile, Y_CacheSeekFile, uint64_t>,
    .seek_back = Either<Y_SeekFileBack, Y_CacheSeekFileBack, uint64_t>,
    .delete_files = Y_CacheDeleteFiles,
    .list_files = Y_ListFiles,
    .truncate = Either<Y_TruncateFile, Y_CacheTruncateFile, uint64_t>,
    .seek_fore = Either<Y_SeekFileFore, Y_CacheSeekFileFore, uint64_t>,
    .seek_end = Either<Y_SeekFileEnd, Y_CacheSeekFileEnd>,
    .name = Either<Y_GetFileName, Y_CacheGetFileName>,
    .read = Either<Y_ReadFile, Y_CacheReadFile, void*, size_t, int>,
};

}  // namespace

const CacheFileOps& MemoryFileOps() { return kMemoryFileOps; }

File MemFileOpen(std::shared_ptr<MemFile> file) {
  file->last_use = y_time();
  // The handle has no path and is not writable, so ChangeFile refuses any change through it.
  return File(NewHandle({.link = MemFileLinkTo(std::move(file))}), {&kMemoryFileOps});
}

bool CacheFileCopy(const File& from, File to) {
  if (!from || !to) return false;
  std::byte piece[kMemBlockSize];
  // An inexact read lets the last piece be short. It gives 0 both at the end and on failure, which
  // is why the error state is asked for afterwards.
  while (const size_t count = OpsOf(from).read(from.get(), piece, sizeof piece, 0)) {
    if (!FileWriteBytes(to, std::span(piece, count))) return false;
  }
  return !OpsOf(from).error(from.get()) && FileClose(to);
}

bool CacheDiskFileDelete(const char* path) {
  return !Y_IsValidFileName(path) || Y_DeleteFile(path);
}

}  // namespace kvo
