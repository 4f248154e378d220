// Buffered files. The position lives here and every transfer names its offset, so seeking costs no
// system call and a small file is written by a single one.
#include <algorithm>
#include <cstring>
#include <utility>

#include "allocation.h"
#include "error.h"
#include "file_calls.h"

using namespace kit;

namespace {

constexpr size_t kBufferSize = 32 * 1024;
// What is read ahead after a jump, when the caller may well want one small record only.
constexpr size_t kShortReadAhead = 4 * 1024;
constexpr uint64_t kLargestOffset = INT64_MAX;

}  // namespace

// The path follows the structure.
struct tagHYFILE {
  SystemFile system;
  uint64_t position = 0;
  bool writable = false;
  bool delete_on_close = false;
  bool read_failed = false;
  int32_t write_error = 0;  // once a write is lost, no later one may pretend that all is well

  uint64_t buffer_start = 0;  // the buffer shows `buffered` bytes of the file from here on
  size_t buffered = 0;
  size_t dirty_begin = kBufferSize;  // the part of the buffer that the system has not seen
  size_t dirty_end = 0;
  uint8_t buffer[kBufferSize];
};

namespace {

char* Path(tagHYFILE& file) { return reinterpret_cast<char*>(&file + 1); }

uint64_t BufferEnd(const tagHYFILE& file) { return file.buffer_start + file.buffered; }

bool PositionIsBuffered(const tagHYFILE& file) {
  return file.position >= file.buffer_start && file.position < BufferEnd(file);
}

tagHYFILE* OpenBuffered(const char* path, os::Access access) {
  if (!path) {
    Fail(Y_ERROR_ARGUMENT);
    return nullptr;
  }
  const size_t path_size = std::strlen(path) + 1;
  Owned<tagHYFILE> file = Make<tagHYFILE>(path_size);
  if (!file || !OpenSystemFile(file->system, path, access)) return nullptr;
  std::memcpy(Path(*file), path, path_size);
  file->writable = access != os::Access::kRead;
  return file.release();
}

bool FailWrite(tagHYFILE& file) {
  file.write_error = Y_ERROR_FILE_WRITE;
  return FailSystem(file.write_error, Path(file));
}

bool NoWriteLost(tagHYFILE& file) {
  return file.write_error == 0 || Fail(file.write_error, Path(file));
}

bool MayWrite(tagHYFILE& file) {
  return (file.writable || Fail(Y_ERROR_FILE_WRITE, Path(file))) && NoWriteLost(file);
}

bool WriteThrough(tagHYFILE& file, uint64_t offset, std::span<const uint8_t> bytes) {
  return (MayCall(Y_FILE_CALL_WRITE, Path(file)) &&
          os::WriteAt(file.system.handle, offset, bytes)) ||
         FailWrite(file);
}

std::optional<size_t> ReadThrough(tagHYFILE& file, std::span<uint8_t> bytes) {
  std::optional<size_t> count;
  if (MayCall(Y_FILE_CALL_READ, Path(file))) {
    count = os::ReadAt(file.system.handle, file.position, bytes);
  }
  if (!count) FailSystem(Y_ERROR_FILE_READ, Path(file));
  return count;
}

// Writes out what is dirty and leaves an empty buffer at the position.
bool EmptyBuffer(tagHYFILE& file) {
  const uint64_t start = std::exchange(file.buffer_start, file.position);
  const size_t begin = std::exchange(file.dirty_begin, kBufferSize);
  const size_t end = std::exchange(file.dirty_end, 0);
  file.buffered = 0;
  return begin >= end || WriteThrough(file, start + begin, {file.buffer + begin, end - begin});
}

size_t ReadBuffered(tagHYFILE& file, std::span<uint8_t> bytes) {
  if (!PositionIsBuffered(file)) return 0;
  const auto at = static_cast<size_t>(file.position - file.buffer_start);
  const size_t count = std::min(bytes.size(), file.buffered - at);
  std::memcpy(bytes.data(), file.buffer + at, count);
  file.position += count;
  return count;
}

std::optional<size_t> ReadUnbuffered(tagHYFILE& file, std::span<uint8_t> bytes) {
  const size_t ahead = file.position == BufferEnd(file) ? kBufferSize : kShortReadAhead;
  if (!EmptyBuffer(file)) return std::nullopt;
  if (bytes.size() >= ahead) {
    const std::optional<size_t> count = ReadThrough(file, bytes);
    file.position += count.value_or(0);
    file.buffer_start = file.position;
    return count;
  }
  const std::optional<size_t> count = ReadThrough(file, {file.buffer, ahead});
  if (!count) return std::nullopt;
  file.buffered = *count;
  return ReadBuffered(file, bytes);
}

// Whether `count` bytes at the position would join the buffered ones without a gap, and fit.
bool FitsBuffer(const tagHYFILE& file, size_t count) {
  return file.position >= file.buffer_start && file.position <= BufferEnd(file) &&
         count <= kBufferSize - (file.position - file.buffer_start);
}

void WriteBuffered(tagHYFILE& file, std::span<const uint8_t> bytes) {
  const auto at = static_cast<size_t>(file.position - file.buffer_start);
  std::memcpy(file.buffer + at, bytes.data(), bytes.size());
  file.dirty_begin = std::min(file.dirty_begin, at);
  file.dirty_end = std::max(file.dirty_end, at + bytes.size());
  file.buffered = std::max(file.buffered, file.dirty_end);
}

bool FailSeek(tagHYFILE& file) { return Fail(Y_ERROR_FILE_SEEK, Path(file)); }

}  // namespace

tagHYFILE* Y_CreateFile(const char* path, int32_t) {
  return OpenBuffered(path, os::Access::kReplace);
}

tagHYFILE* Y_OpenFile(const char* path, int32_t mode) {
  return OpenBuffered(path, mode == Y_FILE_READ ? os::Access::kRead : os::Access::kUpdate);
}

tagHYFILE* Y_AppendFile(const char* path, int32_t) {
  Owned<tagHYFILE> file(OpenBuffered(path, os::Access::kUpdate));
  return file && Y_SeekFileEnd(file.get()) ? file.release() : nullptr;
}

int Y_CloseFile(tagHYFILE* file) {
  if (!file) return 1;
  const Owned<tagHYFILE> owned(file);
  // Nobody can read what a file about to be deleted has still buffered.
  bool ok = NoWriteLost(*file) && (file->delete_on_close || EmptyBuffer(*file));
  const bool closed = os::Close(std::exchange(file->system.handle, os::kNoHandle)) &&
                      MayCall(Y_FILE_CALL_CLOSE, Path(*file));
  if (ok && !closed && file->writable) ok = FailWrite(*file);
  if (file->delete_on_close && !Y_DeleteFile(Path(*file))) ok = false;
  return ok;
}

size_t Y_ReadFile(tagHYFILE* file, void* buffer, size_t count, int exact) {
  if (count == 0) return 0;
  const std::span bytes(static_cast<uint8_t*>(buffer), count);
  const size_t done = ReadBuffered(*file, bytes);
  if (done == count) return count;

  const std::optional<size_t> rest = ReadUnbuffered(*file, bytes.subspan(done));
  if (rest && (!exact || done + *rest == count)) return done + *rest;
  if (rest) Fail(Y_ERROR_FILE_READ, Path(*file));
  file->read_failed = true;
  return 0;
}

size_t Y_WriteFile(tagHYFILE* file, const void* buffer, size_t count) {
  if (!MayWrite(*file) || count == 0) return 0;
  const std::span bytes(static_cast<const uint8_t*>(buffer), count);
  if (!FitsBuffer(*file, count) && !EmptyBuffer(*file)) return 0;
  if (count <= kBufferSize) {
    WriteBuffered(*file, bytes);
  } else if (!WriteThrough(*file, file->position, bytes)) {
    return 0;
  }
  file->position += count;
  return count;
}

int Y_WriteFileLine(tagHYFILE* file, const char* text) {
  const size_t length = std::strlen(text);
  const bool has_line_feed = length > 0 && text[length - 1] == '\n';
  return Y_WriteFile(file, text, length) == length && (has_line_feed || Y_WriteFile(file, "\n", 1));
}

int Y_SeekFile(tagHYFILE* file, uint64_t offset) {
  if (offset > kLargestOffset) return FailSeek(*file);
  file->position = offset;
  return 1;
}

int Y_SeekFileFore(tagHYFILE* file, uint64_t distance) {
  return distance > kLargestOffset ? FailSeek(*file) : Y_SeekFile(file, file->position + distance);
}

int Y_SeekFileBack(tagHYFILE* file, uint64_t distance) {
  return distance > file->position ? FailSeek(*file) : Y_SeekFile(file, file->position - distance);
}

int Y_SeekFileEnd(tagHYFILE* file) { return Y_GetFileSizeEx(file, &file->position); }

int Y_GetFileOffset(tagHYFILE* file, uint64_t* offset) {
  *offset = file->position;
  return 1;
}

int Y_GetFileOffsetEx(tagHYFILE* file, uint32_t* offset, uint32_t limit) {
  if (file->position > limit) return Fail(Y_ERROR_FILE_TOO_LARGE, Path(*file));
  *offset = static_cast<uint32_t>(file->position);
  return 1;
}

int Y_GetFileSizeEx(tagHYFILE* file, uint64_t* size) {
  const std::optional<uint64_t> stored = os::Size(file->system.handle);
  if (!stored) return FailSystem(Y_ERROR_FILE_SEEK, Path(*file));
  *size = file->dirty_end > 0 ? std::max(*stored, file->buffer_start + file->dirty_end) : *stored;
  return 1;
}

int Y_TruncateFile(tagHYFILE* file, uint64_t size) {
  if (!MayWrite(*file) || !EmptyBuffer(*file)) return 0;
  if (!MayCall(Y_FILE_CALL_TRUNCATE, Path(*file)) || !os::Resize(file->system.handle, size)) {
    return FailWrite(*file);
  }
  file->position = std::min(file->position, size);
  return 1;
}

int Y_FlushFile(tagHYFILE* file) { return NoWriteLost(*file) && EmptyBuffer(*file); }

int Y_EndOfFile(tagHYFILE* file) {
  if (PositionIsBuffered(*file)) return 0;
  uint64_t size = 0;
  return !Y_GetFileSizeEx(file, &size) || file->position >= size;
}

int Y_FileError(tagHYFILE* file) { return file->read_failed || file->write_error != 0; }

void Y_OverflowFile(tagHYFILE* file) {
  file->write_error = Y_ERROR_FILE_TOO_LARGE;
  Fail(file->write_error, Path(*file));
}

const char* Y_GetFileName(tagHYFILE* file) { return Path(*file); }

void Y_AutoDeleteFile(tagHYFILE* file, int enable) { file->delete_on_close = enable != 0; }
