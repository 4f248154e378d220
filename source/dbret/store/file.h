// An open file of either table, and the reading and writing of stored structures.
#pragma once

#include <bit>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "base/error.h"
#include "store/file_ops.h"

namespace kvo {

static_assert(std::endian::native == std::endian::little, "stored structures are copied as bytes");

struct FileCloser {
  const CacheFileOps* ops = nullptr;
  void operator()(tagHYFILE* file) const {
    const ErrorLock lock;
    ops->close(file);
  }
};

// Going out of scope closes it quietly. After writing, ask FileClose whether that worked.
using File = std::unique_ptr<tagHYFILE, FileCloser>;

inline const CacheFileOps& OpsOf(const File& file) { return *file.get_deleter().ops; }

File FileCreate(const CacheFileOps& ops, const std::string& path);
File FileOpen(const CacheFileOps& ops, const std::string& path, int32_t mode);
bool FileClose(File& file);
bool FileFlush(const File& file);
bool FileSeek(const File& file, uint64_t offset);
// Goes to the end and answers where that is; an end beyond 32-bit offsets fails.
std::optional<uint32_t> FileSeekEnd(const File& file);

// All of the bytes or a failure, at the file's position.
bool FileReadBytes(const File& file, std::span<std::byte> bytes);
bool FileWriteBytes(const File& file, std::span<const std::byte> bytes);

template <typename T>
concept Stored = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>;

template <Stored T>
bool FileReadArray(const File& file, uint64_t offset, std::span<T> items) {
  return FileSeek(file, offset) && FileReadBytes(file, std::as_writable_bytes(items));
}

template <Stored T>
bool FileRead(const File& file, uint64_t offset, T& item) {
  return FileReadArray(file, offset, std::span(&item, 1));
}

template <Stored T>
bool FileWriteArray(const File& file, uint64_t offset, std::span<T> items) {
  return FileSeek(file, offset) && FileWriteBytes(file, std::as_bytes(items));
}

template <Stored T>
bool FileWrite(const File& file, uint64_t offset, const T& item) {
  return FileWriteArray(file, offset, std::span(&item, 1));
}

// Whether the file has `size` bytes at `offset`; fails with kBadFileSize when not.
bool FileHolds(const File& file, uint64_t offset, uint64_t size);

// For a count that was itself read from a file: it is checked before it sizes the vector.
template <Stored T>
bool FileReadVector(const File& file, uint64_t offset, uint32_t count, std::vector<T>& items) {
  if (!FileHolds(file, offset, uint64_t{count} * sizeof(T))) return false;
  items.resize(count);
  return FileReadArray(file, offset, std::span(items));
}

// Writes at the end and answers where; a file that would outgrow 32-bit offsets fails.
std::optional<uint32_t> FileAppendBytes(const File& file, std::span<const std::byte> bytes);

template <Stored T>
std::optional<uint32_t> FileAppend(const File& file, std::span<T> items) {
  return FileAppendBytes(file, std::as_bytes(items));
}

}  // namespace kvo
