/*
 * Writes files whose content is covered by checksums, and maps them back for reading. A writer
 * goes through CreateSealedFile, any number of WriteBytes calls and then Seal; content gathers in
 * one chunk buffer, which is summed and written out whenever it fills. Opening a file verifies
 * just the checksum table and the trailer. Content is verified by CheckExtent, which sums the
 * chunks an extent touches and remembers in shared flags those that matched.
 */
#include "storage/sealed_file.h"

#include <algorithm>
#include <cstring>

#include "failure.h"
#include "kvokernel.h"
#include "storage/checksum.h"

namespace kernel {
namespace {

// Not stored in the file, so reader and writer must agree on it, or chunk counts and sums no
// longer match.
constexpr size_t kChunkSize = 32 * 1024;
constexpr size_t kAlignment = 8;
constexpr uint64_t kFormatMark = 0x31'454C'4946'4F56;  // "VOFILE1"

struct SealedTrailer {
  uint64_t content_size;
  Extent root;
  uint64_t format_mark;
  uint64_t seal;  // the checksum of everything from the end of the content up to here
};
static_assert(sizeof(SealedTrailer) == 40);

// Rounds up: 0 bytes make 0 chunks, 32768 make 1 and 32769 make 2.
uint64_t ChunkCount(uint64_t size) { return (size + kChunkSize - 1) / kChunkSize; }

bool ReadTrailer(SealedFile& file) {
  const std::span<const uint8_t> bytes(file.map->bytes, file.map->size);
  SealedTrailer trailer;
  if (bytes.size() < sizeof trailer) return false;
  const size_t before_trailer = bytes.size() - sizeof trailer;
  std::memcpy(&trailer, &bytes[before_trailer], sizeof trailer);
  if (trailer.format_mark != kFormatMark || trailer.content_size > before_trailer) return false;

  const auto content_size = static_cast<size_t>(trailer.content_size);
  const auto chunks = static_cast<size_t>(ChunkCount(content_size));
  const auto sealed = bytes.first(bytes.size() - sizeof trailer.seal).subspan(content_size);
  // The table is read in place as 64-bit words, so it must begin at a multiple of 8. It must also
  // fill the gap before the trailer exactly: 40000 bytes of content make 2 chunks, hence 16 bytes.
  if (content_size % kAlignment != 0 ||
      before_trailer - content_size != chunks * sizeof(uint64_t) ||
      Checksum(sealed) != trailer.seal) {
    return false;
  }
  file.content = bytes.first(content_size);
  file.checksums = {reinterpret_cast<const uint64_t*>(sealed.data()), chunks};
  file.is_checked = std::make_unique<std::atomic<bool>[]>(chunks);
  file.root = trailer.root;
  file.seal = trailer.seal;
  return true;
}

bool CheckChunk(const SealedFile& file, size_t chunk) {
  const auto rest = file.content.subspan(chunk * kChunkSize);
  if (Checksum(rest.first(std::min(rest.size(), kChunkSize))) != file.checksums[chunk]) {
    return FailDamaged(file);
  }
  // Relaxed order is enough because the flag publishes no other data. Two threads may sum the same
  // chunk at once, which costs only time. A damaged chunk stays unmarked and fails again at the
  // next use.
  file.is_checked[chunk].store(true, std::memory_order_relaxed);
  return true;
}

void Emit(SealedWriter& writer, const void* bytes, size_t size) {
  if (!writer.has_failed && Y_WriteFile(writer.file.get(), bytes, size) != size) {
    writer.has_failed = true;
  }
}

void EndChunk(SealedWriter& writer) {
  writer.checksums.push_back(Checksum(writer.chunk));
  Emit(writer, writer.chunk.data(), writer.chunk.size());
  writer.chunk.clear();
}

void Append(SealedWriter& writer, std::span<const uint8_t> bytes) {
  writer.size += bytes.size();
  while (!bytes.empty()) {
    // With 32000 bytes waiting, 1000 more are split: 768 complete the chunk and 232 start the
    // next.
    const auto part = bytes.first(std::min(bytes.size(), kChunkSize - writer.chunk.size()));
    writer.chunk.insert(writer.chunk.end(), part.begin(), part.end());
    bytes = bytes.subspan(part.size());
    if (writer.chunk.size() == kChunkSize) EndChunk(writer);
  }
}

}  // namespace

std::shared_ptr<const SealedFile> OpenSealedFile(const std::string& path) {
  auto file = std::make_shared<SealedFile>();
  file->path = path;
  file->map.reset(Y_MapFile(path.c_str()));
  if (file->map == nullptr) return nullptr;
  if (!ReadTrailer(*file)) {
    FailDamaged(*file);
    return nullptr;
  }
  return file;
}

bool FailDamaged(const SealedFile& file) { return Fail(YKE_DAMAGED, file.path); }

bool CheckExtent(const SealedFile& file, Extent extent) {
  // Subtracting, rather than adding offset and size, keeps a huge size from wrapping round and
  // passing.
  if (extent.offset > file.content.size() || extent.size > file.content.size() - extent.offset) {
    return FailDamaged(file);
  }
  const auto end = static_cast<size_t>(ChunkCount(extent.offset + extent.size));
  for (auto chunk = static_cast<size_t>(extent.offset / kChunkSize); chunk < end; ++chunk) {
    if (!file.is_checked[chunk].load(std::memory_order_relaxed) && !CheckChunk(file, chunk)) {
      return false;
    }
  }
  return true;
}

bool CreateSealedFile(const std::string& path, SealedWriter& writer) {
  writer.file.reset(Y_CreateFile(path.c_str(), Y_FILE_UPDATE));
  return writer.file != nullptr;
}

Extent WriteBytes(SealedWriter& writer, const void* bytes, size_t size) {
  static constexpr uint8_t kZeros[kAlignment] = {};
  // Taken before Append moves the size on. It leaves out the padding: 13 bytes are followed by 3
  // zeros, but the extent says 13.
  const Extent extent = {writer.size, size};
  Append(writer, {static_cast<const uint8_t*>(bytes), size});
  Append(writer, {kZeros, (kAlignment - size % kAlignment) % kAlignment});
  return extent;
}

bool Seal(SealedWriter& writer, Extent root, uint64_t& seal) {
  if (!writer.chunk.empty()) EndChunk(writer);
  // The trailer follows the checksums word by word, as SealedTrailer has it.
  std::vector<uint64_t>& tail = writer.checksums;
  // The checksum list itself becomes the tail of the file, so the writer cannot be used after
  // this.
  tail.insert(tail.end(), {writer.size, root.offset, root.size, kFormatMark});
  seal = Checksum({reinterpret_cast<const uint8_t*>(tail.data()), tail.size() * sizeof seal});
  tail.push_back(seal);
  Emit(writer, tail.data(), tail.size() * sizeof seal);
  // Release gives up ownership first, so that the file is not closed a second time by the writer's
  // destructor.
  return !writer.has_failed && Y_CloseFile(writer.file.release());
}

}  // namespace kernel
