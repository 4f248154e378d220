// The one kind of file that the kernel keeps: written once, read through a memory map, and sealed
// with a checksum for each chunk. A chunk is checked the first time that it is used, so a large
// file opens at once and damage still never passes for data.
//
//   arrays, each aligned to 8 bytes | the chunks' checksums | SealedTrailer
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "jxrkit.h"

namespace kernel {

static_assert(std::endian::native == std::endian::little, "files are used as they are mapped");

// Some bytes of a file.
struct Extent {
  uint64_t offset = 0;
  uint64_t size = 0;
};

// ---- Reading ----

struct SealedFile {
  std::string path;
  std::unique_ptr<const tagHYMAP, decltype(&Y_UnmapFile)> map{nullptr, Y_UnmapFile};
  std::span<const uint8_t> content;
  std::span<const uint64_t> checksums;
  std::unique_ptr<std::atomic<bool>[]> is_checked;  // for each chunk
  Extent root;                                      // where a reader starts
  uint64_t seal = 0;                                // tells this file from every other
};

// Null on failure.
std::shared_ptr<const SealedFile> OpenSealedFile(const std::string& path);

// Fails with YKE_DAMAGED and the file's path.
bool FailDamaged(const SealedFile& file);

// Whether the extent lies in the file and is as it was written; else FailDamaged.
bool CheckExtent(const SealedFile& file, Extent extent);

template <typename Item>
bool ReadArray(const SealedFile& file, Extent extent, std::span<const Item>& items) {
  if (!CheckExtent(file, extent)) return false;
  if (extent.offset % alignof(Item) != 0) return FailDamaged(file);
  items = {reinterpret_cast<const Item*>(file.content.data() + extent.offset),
           static_cast<size_t>(extent.size / sizeof(Item))};
  return true;
}

// The same for an array that must have `count` items.
template <typename Item>
bool ReadArray(const SealedFile& file, Extent extent, uint64_t count,
               std::span<const Item>& items) {
  return extent.size == count * sizeof(Item) ? ReadArray(file, extent, items) : FailDamaged(file);
}

// ---- Writing ----

struct SealedWriter {
  std::unique_ptr<tagHYFILE, decltype(&Y_CloseFile)> file{nullptr, Y_CloseFile};
  uint64_t size = 0;           // of the content so far
  std::vector<uint8_t> chunk;  // the content that is not written yet
  std::vector<uint64_t> checksums;
  bool has_failed = false;  // later writes do nothing, and sealing fails
};

bool CreateSealedFile(const std::string& path, SealedWriter& writer);

// Appends the bytes at the next aligned offset.
Extent WriteBytes(SealedWriter& writer, const void* bytes, size_t size);

template <typename Array>
Extent WriteArray(SealedWriter& writer, const Array& items) {
  static_assert(std::has_unique_object_representations_v<typename Array::value_type>);
  return WriteBytes(writer, items.data(), items.size() * sizeof(typename Array::value_type));
}

// Ends and closes the file.
bool Seal(SealedWriter& writer, Extent root, uint64_t& seal);

}  // namespace kernel
