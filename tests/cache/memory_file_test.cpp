// A memory file behaves byte for byte as a disk file, also once the cache's budget has run out in
// the middle of it and the rest of its bytes are in its spill file.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "store/budget.h"
#include "store/cache_file.h"
#include "store/memory_file.h"
#include "store/retcachefs.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kBlock = 4096;

// The cache file system on a folder of its own, with room for `blocks` memory blocks.
class CacheFs {
 public:
  // The start runs under a budget of 1 TiB, so lack of room does not disturb it. Allow has to come
  // afterwards, because it adds the blocks to what is in use at that moment.
  explicit CacheFs(uint64_t blocks) : root_(fs::temp_directory_path() / Unique()) {
    fs::create_directories(root_);
    kvo::cache_budget.configured = 1ull << 40;
    EXPECT_TRUE(kvo::CacheFsStart(root_.string(), true));
    Allow(blocks);
  }
  // The file system is closed before its folder is deleted, and the global budget is set to 0 so
  // that this test's limit does not linger.
  ~CacheFs() {
    kvo::CacheFsClose();
    kvo::cache_budget.configured = 0;
    fs::remove_all(root_);
  }

  // From now on, so many more blocks than the files hold now.
  static void Allow(uint64_t blocks) {
    // The extra byte is less than a block: 6 blocks leave 6 * 4096 + 1 = 24577 bytes free, enough
    // for six blocks and not for a seventh.
    kvo::cache_budget.configured =
        kvo::cache_budget.total + kvo::cache_budget.files + blocks * kBlock + 1;
  }
  std::string Path(const std::string& name) const { return (root_ / name).string(); }
  // Looks only below `cache`, so the disk twin, which lies directly in the root, does not count.
  bool HasSpillFiles() const {
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "cache")) {
      if (entry.is_regular_file()) return true;
    }
    return false;
  }

 private:
  static std::string Unique() {
    return "memory_file_test_" + std::to_string(std::random_device()()) + "_" +
           std::to_string(reinterpret_cast<uintptr_t>(&kBlock) & 0xFFFF);
  }
  fs::path root_;
};

// The same calls on both tables, and what each answered.
struct Twins {
  const kvo::CacheFileOps& memory = kvo::MemoryFileOps();
  const kvo::CacheFileOps& disk = kvo::DiskFileOps();
  std::string memory_path;
  std::string disk_path;
  tagHYFILE* in_memory = nullptr;
  tagHYFILE* on_disk = nullptr;

  // A `how` of 2 opens for reading only, so the writes and truncations that follow must be
  // answered alike on such a handle too. Whether the open succeeds must also agree.
  void Open(int how) {
    const auto open = [&](const kvo::CacheFileOps& ops, const std::string& path) {
      switch (how) {
        case 0:
          return ops.create(path.c_str(), Y_FILE_UPDATE);
        case 1:
          return ops.open(path.c_str(), Y_FILE_UPDATE);
        case 2:
          return ops.open(path.c_str(), Y_FILE_READ);
        default:
          return ops.append(path.c_str(), Y_FILE_UPDATE);
      }
    };
    in_memory = open(memory, memory_path);
    on_disk = open(disk, disk_path);
    EXPECT_EQ(in_memory != nullptr, on_disk != nullptr) << how;
  }
  void Close() {
    EXPECT_EQ(memory.close(in_memory), disk.close(on_disk));
    in_memory = on_disk = nullptr;
  }
};

std::vector<std::byte> RandomBytes(std::mt19937& random, size_t count) {
  std::vector<std::byte> bytes(count);
  for (std::byte& byte : bytes) byte = static_cast<std::byte>(random());
  return bytes;
}

std::vector<std::byte> Contents(const kvo::CacheFileOps& ops, const std::string& path) {
  tagHYFILE* file = ops.open(path.c_str(), Y_FILE_READ);
  std::vector<std::byte> bytes;
  // This size does not divide a block, so reads straddle block borders: in a long file the fifth
  // covers bytes 4000 to 4999, across 4096.
  std::byte piece[1000];
  while (const size_t count = ops.read(file, piece, sizeof piece, 0)) {
    bytes.insert(bytes.end(), piece, piece + count);
  }
  ops.close(file);
  return bytes;
}

struct Seen {
  bool spilled = false;
  uint64_t most_blocks = 0;
};

// Runs `count` random calls on both, with the budget cut to `later_blocks` halfway.
Seen RandomRun(uint32_t seed, size_t count, uint64_t blocks, uint64_t later_blocks) {
  Seen seen;
  const CacheFs cache(blocks);
  std::mt19937 random(seed);
  const auto number = [&](uint64_t high) {
    return std::uniform_int_distribution<uint64_t>(0, high)(random);
  };
  Twins twins{.memory_path = cache.Path("7/m.SECT_1"), .disk_path = cache.Path("d.SECT_1")};
  twins.Open(0);
  for (size_t step = 0; step < count; ++step) {
    // Allow counts from what the files hold at this moment, so 0 leaves no room for a further
    // block but still covers those in use.
    if (step == count / 2) CacheFs::Allow(later_blocks);
    uint64_t length = 0;
    {
      // The length is measured on the disk twin alone and its position put back, so the memory
      // file gets no calls for it.
      uint64_t here = 0;
      twins.disk.offset(twins.on_disk, &here);
      twins.disk.seek_end(twins.on_disk);
      twins.disk.offset(twins.on_disk, &length);
      twins.disk.seek(twins.on_disk, here);
    }
    // Of 13 equally likely values, 0 to 2 write, 3 and 4 read, and 11 and 12 fall to the default,
    // which closes and reopens the files.
    const uint64_t choice = number(12);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step) + ", call " +
                 std::to_string(choice));
    tagHYFILE* const m = twins.in_memory;
    tagHYFILE* const d = twins.on_disk;
    switch (choice) {
      case 0:
      case 1:
      case 2: {
        const std::vector<std::byte> bytes = RandomBytes(random, number(3 * kBlock));
        EXPECT_EQ(twins.memory.write(m, bytes.data(), bytes.size()),
                  twins.disk.write(d, bytes.data(), bytes.size()));
        break;
      }
      case 3:
      case 4: {
        const size_t size = number(3 * kBlock);
        const int exact = static_cast<int>(number(1));
        std::vector<std::byte> in_memory(size), on_disk(size);
        const size_t read = twins.memory.read(m, in_memory.data(), size, exact);
        EXPECT_EQ(read, twins.disk.read(d, on_disk.data(), size, exact));
        EXPECT_TRUE(std::equal(in_memory.begin(), in_memory.begin() + read, on_disk.begin()));
        break;
      }
      case 5: {
        // Reaches up to two blocks past the end: with 5000 bytes, offsets go up to 13192, so a
        // later write may start beyond the end.
        const uint64_t offset = number(length + 2 * kBlock);
        EXPECT_EQ(twins.memory.seek(m, offset), twins.disk.seek(d, offset));
        break;
      }
      case 6: {
        const uint64_t distance = number(2 * kBlock);
        const bool fore = number(1) == 1;
        EXPECT_EQ((fore ? twins.memory.seek_fore : twins.memory.seek_back)(m, distance),
                  (fore ? twins.disk.seek_fore : twins.disk.seek_back)(d, distance));
        break;
      }
      case 7:
        EXPECT_EQ(twins.memory.seek_end(m), twins.disk.seek_end(d));
        break;
      case 8: {
        // Up to one block more than the length, so the call may be asked to lengthen the file as
        // well as to shorten it.
        const uint64_t size = number(length + kBlock);
        EXPECT_EQ(twins.memory.truncate(m, size), twins.disk.truncate(d, size));
        break;
      }
      case 9:
        EXPECT_EQ(twins.memory.flush(m), twins.disk.flush(d));
        break;
      case 10:
        EXPECT_EQ(twins.memory.at_end(m), twins.disk.at_end(d));
        break;
      default:
        twins.Close();
        twins.Open(static_cast<int>(number(3)));
        break;
    }
    if (step % 16 == 0) seen.spilled |= cache.HasSpillFiles();
    seen.most_blocks = std::max<uint64_t>(seen.most_blocks, kvo::cache_budget.files / kBlock);
    uint64_t in_memory = 0, on_disk = 0;
    // A step that reopened the files left `m` and `d` closed, so the current handles are asked.
    EXPECT_EQ(twins.memory.offset(m == twins.in_memory ? m : twins.in_memory, &in_memory),
              twins.disk.offset(twins.on_disk, &on_disk));
    EXPECT_EQ(in_memory, on_disk);
    // Once the twins differ, later steps could fail merely as a consequence and tell nothing new.
    if (testing::Test::HasFailure()) break;
  }
  twins.Close();
  // Read through fresh handles after the close, so the whole files are compared and not just the
  // pieces that the steps happened to read.
  EXPECT_EQ(Contents(twins.memory, twins.memory_path), Contents(twins.disk, twins.disk_path))
      << "seed " << seed;
  return seen;
}

TEST(MemoryFile, AgreesWithADiskFile) {
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    EXPECT_FALSE(RandomRun(seed, 400, 1000, 1000).spilled);
  }
}

TEST(MemoryFile, AgreesWhenTheBudgetRunsOut) {
  bool spilled = false;
  for (uint32_t seed = 21; seed <= 40; ++seed) {
    // Room for six blocks at first and for none more from step 200 on, so the peak may not pass
    // six. One spilling seed of the twenty is enough.
    const Seen seen = RandomRun(seed, 400, 6, 0);
    EXPECT_LE(seen.most_blocks, 6u);
    spilled |= seen.spilled;
  }
  EXPECT_TRUE(spilled);
}

TEST(MemoryFile, AgreesWithoutAnyRoom) {
  // The reverse order: no room for a block at first, then room for three from step 100 on.
  for (uint32_t seed = 61; seed <= 65; ++seed) RandomRun(seed, 200, 0, 3);
}

}  // namespace

// A file with two names is two files to whoever writes or creates under either name.
TEST(MemoryFile, SharedFileStaysWhatItWasUnderItsOtherName) {
  const CacheFs cache(1000);
  const kvo::CacheFileOps& ops = kvo::MemoryFileOps();
  const std::string first = cache.Path("1/1.SECT_1");
  const std::string second = cache.Path("1/2.SECT_1");
  const auto write = [&](tagHYFILE* file, const std::string& text) {
    EXPECT_EQ(ops.write(file, text.data(), text.size()), text.size());
    EXPECT_EQ(ops.close(file), 1);
  };
  const auto text_of = [&](const std::string& path) {
    std::string text;
    for (const std::byte byte : Contents(ops, path)) text += static_cast<char>(byte);
    return text;
  };
  write(ops.create(first.c_str(), Y_FILE_UPDATE), std::string(5000, 'a'));
  ASSERT_TRUE(kvo::MemFileRegister(second, kvo::MemFileSeal(first)));

  tagHYFILE* changed = ops.open(second.c_str(), Y_FILE_UPDATE);
  // The 5000 bytes span two blocks, and offset 4999 is the last byte, in the second one. The
  // change must show only under the name it was made through.
  ASSERT_TRUE(ops.seek(changed, 4999));
  write(changed, "b");
  EXPECT_EQ(text_of(first), std::string(5000, 'a'));
  EXPECT_EQ(text_of(second), std::string(4999, 'a') + "b");

  // Creating over a name that once shared its file starts that name afresh, and the other keeps
  // its bytes.
  write(ops.create(first.c_str(), Y_FILE_UPDATE), "c");
  EXPECT_EQ(text_of(first), "c");
  EXPECT_EQ(text_of(second), std::string(4999, 'a') + "b");

  EXPECT_EQ(ops.delete_file(second.c_str()), 1);
  EXPECT_EQ(ops.open(second.c_str(), Y_FILE_READ), nullptr);
  EXPECT_EQ(text_of(first), "c");
}
