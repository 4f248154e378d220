/*
 * Wraps the slots of an operations table in calls that take an owning File, adding all-or-nothing
 * reads and writes and range checks.
 */
#include "store/file.h"

namespace kvo {

File FileCreate(const CacheFileOps& ops, const std::string& path) {
  return File(ops.create(path.c_str(), Y_FILE_UPDATE), {&ops});
}

File FileOpen(const CacheFileOps& ops, const std::string& path, int32_t mode) {
  return File(ops.open(path.c_str(), mode), {&ops});
}

// Releasing first keeps the File from closing the handle again; an empty File counts as closed.
bool FileClose(File& file) { return !file || OpsOf(file).close(file.release()); }

bool FileFlush(const File& file) { return OpsOf(file).flush(file.get()); }

bool FileSeek(const File& file, uint64_t offset) { return OpsOf(file).seek(file.get(), offset); }

std::optional<uint32_t> FileSeekEnd(const File& file) {
  uint32_t end = 0;
  // An end above UINT32_MAX gives no result, though the file has by then been moved there.
  if (!OpsOf(file).seek_end(file.get()) ||
      !OpsOf(file).offset_within(file.get(), &end, UINT32_MAX)) {
    return std::nullopt;
  }
  return end;
}

bool FileReadBytes(const File& file, std::span<std::byte> bytes) {
  // Empty spans succeed here, as a count of 0 would look like failure.
  return bytes.empty() || OpsOf(file).read(file.get(), bytes.data(), bytes.size(), 1) != 0;
}

bool FileWriteBytes(const File& file, std::span<const std::byte> bytes) {
  return bytes.empty() || OpsOf(file).write(file.get(), bytes.data(), bytes.size()) == bytes.size();
}

bool FileHolds(const File& file, uint64_t offset, uint64_t size) {
  uint64_t end = 0;
  if (!OpsOf(file).seek_end(file.get()) || !OpsOf(file).offset(file.get(), &end)) return false;
  // Testing the offset first keeps the subtraction from wrapping. With an end of 100, offset 90
  // holds size 10 but not 11.
  return (offset <= end && size <= end - offset) ||
         Fail(ErrorCode::kBadFileSize, OpsOf(file).name(file.get()));
}

std::optional<uint32_t> FileAppendBytes(const File& file, std::span<const std::byte> bytes) {
  const std::optional<uint32_t> end = FileSeekEnd(file);
  if (!end) return std::nullopt;
  if (bytes.size() > UINT32_MAX - *end) {
    OpsOf(file).overflow(file.get());
    return std::nullopt;
  }
  // The result is where the bytes begin, not the new end.
  return FileWriteBytes(file, bytes) ? end : std::nullopt;
}

}  // namespace kvo
