// Calls that take a file as a whole: mapping, locking, copying and reading it.
#include "allocation.h"
#include "error.h"
#include "file_calls.h"

using namespace kit;

struct tagHYFLOCK {
  SystemFile file;
};

namespace {

// Gives an empty file a non-null address, since Y_MapFile takes null bytes for a failure.
constexpr uint8_t kEmptyContent[1] = {};  // the system maps no empty file

using File = std::unique_ptr<tagHYFILE, decltype(&Y_CloseFile)>;

bool CopyContent(tagHYFILE* from, tagHYFILE* to) {
  constexpr size_t kPieceSize = 64 * 1024;
  uint8_t piece[kPieceSize];
  size_t count = kPieceSize;
  // A short piece ends the loop: 150000 bytes come as 65536, 65536 and 18928, while exactly 131072
  // need a third read that yields 0.
  while (count == kPieceSize) {
    count = Y_ReadFile(from, piece, kPieceSize, 0);
    if (Y_FileError(from) || Y_WriteFile(to, piece, count) != count) return false;
  }
  return true;
}

}  // namespace

const tagHYMAP* Y_MapFile(const char* path) {
  Owned<tagHYMAP> map = Make<tagHYMAP>();
  SystemFile file;
  if (!map || !OpenSystemFile(file, path, os::Access::kRead)) return nullptr;
  const std::optional<uint64_t> size = os::Size(file.handle);
  // An empty optional compares as less than any number, so an unknown size passes this test and
  // fails at the end instead.
  if (size > uint64_t{PTRDIFF_MAX}) {
    Fail(Y_ERROR_FILE_TOO_LARGE, path);
    return nullptr;
  }
  *map = {.size = static_cast<size_t>(size.value_or(0))};
  if (size && MayCall(Y_FILE_CALL_READ, path)) {
    map->bytes = map->size > 0 ? os::Map(file.handle, map->size) : kEmptyContent;
  }
  if (map->bytes) return map.release();
  FailSystem(Y_ERROR_FILE_READ, path);
  return nullptr;
}

void Y_UnmapFile(const tagHYMAP* map) {
  // Size 0 means that the bytes are kEmptyContent, which was never mapped.
  if (map && map->size > 0) os::Unmap(map->bytes, map->size);
  Y_MemFree(const_cast<tagHYMAP*>(map));
}

tagHYFLOCK* Y_LockFile(const char* path) {
  Owned<tagHYFLOCK> lock = Make<tagHYFLOCK>();
  if (!lock || !OpenSystemFile(lock->file, path, os::Access::kOpenAlways)) return nullptr;
  if (os::Lock(lock->file.handle)) return lock.release();
  FailSystem(Y_ERROR_FILE_OPEN, path);
  return nullptr;
}

void Y_UnlockFile(tagHYFLOCK* lock) { const Owned<tagHYFLOCK> owned(lock); }

int Y_CopyFile(const char* from, const char* to) {
  const File source(Y_OpenFile(from, Y_FILE_READ), Y_CloseFile);
  tagHYFILE* copy = source ? Y_CreateFile(to, Y_FILE_UPDATE) : nullptr;
  if (!copy) return 0;
  const bool copied = CopyContent(source.get(), copy);
  // Closing can fail too, so it counts as part of the copy. Once tried, it must not be repeated,
  // hence the test of `copied` below.
  if (copied && Y_CloseFile(copy)) return 1;

  // Keeps the reason for the failure from being replaced while the partial copy is closed and
  // deleted.
  Y_LockupError();
  if (!copied) Y_CloseFile(copy);
  Y_DeleteFile(to);
  Y_UnlockError();
  return 0;
}

int64_t Y_UploadFromFile(const char* path, void* buffer, size_t capacity) {
  const File file(Y_OpenFile(path, Y_FILE_READ), Y_CloseFile);
  if (!file) return -1;
  // A file longer than the capacity is cut there, without an error.
  const size_t count = Y_ReadFile(file.get(), buffer, capacity, 0);
  return Y_FileError(file.get()) ? -1 : static_cast<int64_t>(count);
}
