/*
 * Exercises the kit's file calls on real files, each test in a new directory that the fixture
 * creates and removes. `Put` and `Content` write and read whole files through the kit itself, so
 * the other tests rest on those calls as well. Lost writes are brought about by a hook that
 * refuses chosen file calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>

#include "jxrkit.h"

namespace {

class Files : public testing::Test {
 protected:
  // Deleting the temporary file frees its unique name, which then gets two Chinese characters
  // added, so the paths in all these tests go beyond ASCII.
  Files() {
    char path[Y_PATH_SIZE];
    EXPECT_TRUE(Y_MakeTempFileName(nullptr, path) && Y_DeleteFile(path));
    directory_ = std::string(path) + "目录";
    EXPECT_TRUE(Y_CreateDir(directory_.c_str()));
  }
  // The hook goes first, so that it can neither disturb the removal nor reach the next test.
  // Removing the directory also takes the files that a test left in it.
  ~Files() override {
    Y_SetFileHook(nullptr);
    EXPECT_TRUE(Y_RemoveDir(directory_.c_str()));
    EXPECT_FALSE(Y_IsValidFilePath(directory_.c_str()));
  }

  std::string Path(const std::string& name) const { return directory_ + "/" + name; }
  bool Exists(const std::string& name) const { return Y_IsValidFileName(Path(name).c_str()); }

  // The result of the write is not looked at, because closing the file reports a write that was
  // lost.
  std::string Put(const std::string& name, const std::string& content) const {
    tagHYFILE* file = Y_CreateFile(Path(name).c_str(), Y_FILE_UPDATE);
    Y_WriteFile(file, content.data(), content.size());
    EXPECT_TRUE(Y_CloseFile(file));
    return Path(name);
  }

  // A missing file gives "(no file)", which keeps it apart from an empty one, whose content is "".
  // The bytes are copied before the map goes away.
  static std::string Content(const std::string& path) {
    const tagHYMAP* map = Y_MapFile(path.c_str());
    if (map == nullptr) return "(no file)";
    std::string content(map->bytes, map->bytes + map->size);
    Y_UnmapFile(map);
    return content;
  }

  std::string directory_;
};

// A string and a position stand for the file. After each step the offset and the end-of-file
// answer must agree with them, and at the end so must the whole content.
TEST_F(Files, BehaveAsAStringOfBytesUnderRandomOperations) {
  std::mt19937 random(1);
  const auto below = [&](size_t end) { return static_cast<size_t>(random() % end); };
  tagHYFILE* file = Y_CreateFile(Path("a").c_str(), Y_FILE_UPDATE);
  std::string model;
  size_t position = 0;
  for (int step = 0; step < 4000; ++step) {
    const size_t count = below(4) == 0 ? below(80'000) : below(300);
    // The extra byte makes each write at least one byte long. The fill is never zero, so it cannot
    // be mistaken for the zeros in a gap.
    std::string bytes(count + 1, static_cast<char>(1 + step % 255));
    switch (below(8)) {
      case 0:
      case 1:
        ASSERT_EQ(Y_WriteFile(file, bytes.data(), bytes.size()), bytes.size());
        // A seek may have gone past the end, and the gap must then read as zeros. With 10 bytes
        // and position 14, writing 3 bytes gives 17, of which bytes 10 to 13 are zero.
        model.resize(std::max(model.size(), position + bytes.size()));
        model.replace(position, bytes.size(), bytes);
        position += bytes.size();
        break;
      case 2:
      case 3:
        // The last argument 0 allows a short read, and the count returned sets the length to
        // compare.
        bytes.resize(Y_ReadFile(file, bytes.data(), count, 0));
        ASSERT_TRUE(bytes == model.substr(std::min(position, model.size()), count)) << step;
        position += bytes.size();
        break;
      case 4:
        ASSERT_TRUE(Y_SeekFile(file, position = below(model.size() + 500)));
        break;
      case 5:
        // A step back past the start must fail and leave the position where it was.
        ASSERT_EQ(Y_SeekFileBack(file, count), count <= position);
        if (count <= position) position -= count;
        break;
      case 6:
        ASSERT_TRUE(Y_SeekFileEnd(file));
        position = model.size();
        break;
      default:
        // The new size may be larger than the old one, so truncation must be able to lengthen a
        // file too. A position beyond the new end moves back to it.
        model.resize(below(200'000));
        ASSERT_TRUE(Y_TruncateFile(file, model.size()));
        position = std::min(position, model.size());
    }
    uint64_t offset = 0;
    ASSERT_TRUE(Y_GetFileOffset(file, &offset));
    ASSERT_EQ(offset, position);
    // The end is reported as soon as the position reaches the size, without a read having to fail
    // first.
    ASSERT_EQ(Y_EndOfFile(file) != 0, position >= model.size());
  }
  ASSERT_TRUE(Y_CloseFile(file));
  EXPECT_TRUE(Content(Path("a")) == model);
}

TEST_F(Files, ReachBeyondFourGigabytes) {
  // This is 5,368,709,120. Cut to 32 bits it would become 1,073,741,824, and the offset check
  // below would fail.
  constexpr uint64_t kFar = uint64_t{5} << 30;
  tagHYFILE* file = Y_CreateFile(Path("a").c_str(), Y_FILE_UPDATE);
  ASSERT_TRUE(Y_SeekFile(file, kFar) && Y_WriteFile(file, "x", 1) && Y_CloseFile(file));

  file = Y_AppendFile(Path("a").c_str(), Y_FILE_UPDATE);
  uint64_t offset = 0;
  uint32_t narrow = 0;
  char last = 0;
  EXPECT_TRUE(Y_GetFileOffset(file, &offset));
  EXPECT_EQ(offset, kFar + 1);
  EXPECT_FALSE(Y_GetFileOffsetEx(file, &narrow, UINT32_MAX));
  EXPECT_EQ(Y_GetLastError(), Y_ERROR_FILE_TOO_LARGE);
  EXPECT_TRUE(Y_SeekFileBack(file, 1) && Y_ReadFile(file, &last, 1, 1));
  EXPECT_EQ(last, 'x');
  Y_CloseFile(file);
}

TEST_F(Files, SayWhatWentWrong) {
  EXPECT_EQ(Y_OpenFile(Path("none/a").c_str(), Y_FILE_READ), nullptr);
  EXPECT_EQ(Y_GetLastError(), Y_ERROR_FILE_OPEN);
  EXPECT_EQ(Y_GetSystemError(), 2);

  tagHYFILE* file = Y_OpenFile(Put("a", "abc").c_str(), Y_FILE_READ);
  char bytes[4];
  // The file has three bytes. With a last argument of 1, a read of four yields 0 rather than 3 and
  // marks the file as failed.
  EXPECT_EQ(Y_ReadFile(file, bytes, 4, 1), 0u);
  EXPECT_EQ(Y_GetLastError(), Y_ERROR_FILE_READ);
  EXPECT_TRUE(Y_FileError(file));
  EXPECT_EQ(Y_WriteFile(file, "x", 1), 0u);
  EXPECT_EQ(Y_GetLastError(), Y_ERROR_FILE_WRITE);
  Y_CloseFile(file);
}

TEST_F(Files, NeverForgetALostWrite) {
  const std::string original = Put("original", "abc");
  tagHYFILE* file = Y_CreateFile(Path("a").c_str(), Y_FILE_UPDATE);
  // These bytes still wait in memory when the hook is set, so the flush is what loses them.
  Y_WriteFile(file, "lost", 4);
  // The hook returns 0 to refuse a call, here only writes, and lets the others through.
  Y_SetFileHook([](Y_FileCall call, const char*) -> int { return call != Y_FILE_CALL_WRITE; });
  EXPECT_FALSE(Y_FlushFile(file));
  EXPECT_FALSE(Y_CopyFile(original.c_str(), Path("copy").c_str()));
  Y_SetFileHook(nullptr);

  EXPECT_FALSE(Exists("copy"));
  // The hook is gone, but the file itself remembers the loss. Clearing the thread's error does not
  // clear that, so closing still fails and reports the write again.
  EXPECT_EQ(Y_WriteFile(file, "later", 5), 0u);
  Y_ClearError();
  EXPECT_FALSE(Y_CloseFile(file));
  EXPECT_EQ(Y_GetLastError(), Y_ERROR_FILE_WRITE);
}

TEST_F(Files, CanBeReplacedAndDeletedWhileOpenOrMapped) {
  const std::string path = Put("a", "old");
  tagHYFILE* reader = Y_OpenFile(path.c_str(), Y_FILE_READ);
  const tagHYMAP* map = Y_MapFile(path.c_str());
  tagHYFSTATUS before, after;
  Y_GetFileStatus(path.c_str(), &before, 1);

  // Both contents are three bytes long, so the size cannot tell them apart and the stamps must.
  ASSERT_TRUE(Y_RenameFile(Put("b", "new").c_str(), path.c_str()));
  Y_GetFileStatus(path.c_str(), &after, 1);
  EXPECT_NE(before.stamp, after.stamp);
  EXPECT_EQ(Content(path), "new");

  tagHYFILE* second_reader = Y_OpenFile(path.c_str(), Y_FILE_READ);
  ASSERT_TRUE(Y_DeleteFile(path.c_str()));
  EXPECT_FALSE(Exists("a"));
  // The name can be used again at once, although the deleted file is still open in
  // `second_reader`.
  EXPECT_EQ(Content(Put("a", "")), "");

  char bytes[4] = {};
  // The first reader and the map still belong to the old file, so neither the rename nor the
  // deletion changes what they see.
  Y_ReadFile(reader, bytes, 3, 1);
  EXPECT_STREQ(bytes, "old");
  EXPECT_EQ(std::string(map->bytes, map->bytes + map->size), "old");
  Y_UnmapFile(map);
  Y_CloseFile(reader);
  Y_CloseFile(second_reader);
}

TEST_F(Files, AreDeletedByPatternOrOnClosing) {
  ASSERT_TRUE(Y_CreateDir(Path("1.folder").c_str()));
  for (const char* name : {"1.LIST", "1.SECT_2", "11.LIST", "1.folder/1.LIST"}) Put(name, "x");
  // The pattern takes only files of this one directory: `1.folder` matches it too but stays with
  // its content, and 11.LIST lacks the dot after the first 1.
  ASSERT_TRUE(Y_DeleteFiles(directory_.c_str(), "1.*"));
  EXPECT_FALSE(Exists("1.LIST") || Exists("1.SECT_2"));
  EXPECT_TRUE(Exists("11.LIST") && Exists("1.folder/1.LIST"));

  tagHYFILE* file = Y_OpenFile(Path("11.LIST").c_str(), Y_FILE_UPDATE);
  Y_AutoDeleteFile(file, 1);
  EXPECT_TRUE(Y_CloseFile(file));
  EXPECT_FALSE(Exists("11.LIST"));
}

TEST_F(Files, ALockHasOneHolderAtATime) {
  std::atomic<int> holders = 0;
  const auto contend = [&] {
    for (int turn = 0; turn < 100; ++turn) {
      tagHYFLOCK* lock = Y_LockFile(Path("lock").c_str());
      // A second holder would make the count 2. The yield gives the other thread a chance to run
      // while the lock is held.
      EXPECT_EQ(++holders, 1);
      std::this_thread::yield();
      --holders;
      Y_UnlockFile(lock);
    }
  };
  std::thread other(contend);
  contend();
  other.join();
}

}  // namespace
