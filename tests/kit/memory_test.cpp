/*
 * Checks the kit's error state, its growing blocks and its memory pools. Errors are kept per
 * thread, while a refused allocation also leaves an overflow mark that is read and reset
 * separately. Hooks and very large sizes bring about the refusals.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "jxrkit.h"

namespace {

std::string Prompt() {
  char prompt[Y_PROMPT_SIZE];
  return {prompt, Y_GetLastErrorPrompt(prompt, sizeof prompt)};
}

TEST(Errors, BelongToTheirThreadAndHoldStillWhileLocked) {
  Y_SetLastMarkError(17400, 5000, __FILE__, __LINE__);
  std::thread([] {
    EXPECT_EQ(Y_GetLastError(), 0);
    Y_SetLastError(1, "elsewhere", __FILE__, __LINE__);
  }).join();

  // Locks nest: after two lockups and one unlock the error is still held, so the set and the clear
  // that follow have no effect.
  Y_LockupError();
  Y_LockupError();
  Y_UnlockError();
  Y_SetLastError(2, "ignored", __FILE__, __LINE__);
  Y_ClearError();
  Y_UnlockError();
  EXPECT_EQ(Y_GetLastError(), 17400);
  EXPECT_EQ(Prompt(), "mark 5000");

  Y_ClearError();
  EXPECT_EQ(Y_GetLastError(), 0);
  EXPECT_EQ(Prompt(), "");
}

TEST(Errors, ALongPromptIsCutAtACharacter) {
  // Two bytes remain before the terminator, but the next character takes three in UTF-8 and is
  // left out whole.
  const std::string start(Y_PROMPT_SIZE - 3, 'x');
  Y_SetLastError(1, (start + "河流").c_str(), __FILE__, __LINE__);
  EXPECT_EQ(Prompt(), start);
}

TEST(Memory, ARefusalIsFatalAndLeavesTheOldBlock) {
  size_t capacity = 0;
  char* block = static_cast<char*>(Y_MemKiloalloc(nullptr, 1025, &capacity));
  EXPECT_EQ(capacity, 2048u);
  std::strcpy(block, "kept");
  // An argument of 1 also resets the mark, so one left by earlier work cannot satisfy the check
  // below.
  Y_MemOverflow(1);

  Y_SetMemoryHook([](size_t) { return 0; });
  // The request fits the 2048 bytes at hand, so it succeeds even though the hook refuses every
  // allocation.
  EXPECT_EQ(Y_MemKiloalloc(block, 2048, &capacity), block);
  EXPECT_EQ(Y_MemKiloalloc(block, 2049, &capacity), nullptr);
  Y_SetMemoryHook(nullptr);
  EXPECT_EQ(Y_MemKiloalloc(block, SIZE_MAX, &capacity), nullptr);

  EXPECT_EQ(capacity, 2048u);
  EXPECT_STREQ(block, "kept");
  EXPECT_TRUE(Y_ExistError(Y_ERROR_CLASS_FATAL));
  EXPECT_TRUE(Y_MemOverflow(1));
  EXPECT_FALSE(Y_MemOverflow(0));
  Y_MemFree(block);
}

TEST(Pools, ShareATotalReuseUnitsAndGiveEverythingBack) {
  const size_t blocks = Y_MemTracePrint();
  size_t total = 0;
  tagHYMPOOL* any_size = Y_MemPoolBuild(1, 1024, &total);
  tagHYMPOOL* units = Y_MemPoolBuild(24, 512, &total);
  EXPECT_EQ(total, 0u);

  for (const size_t size : {1, 3, 4096, 100}) {
    void* allotment = Y_MemPoolAllot(any_size, size, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(allotment) % alignof(std::max_align_t), 0u);
    std::memset(allotment, 1, size);
  }
  // The three small allotments share one block of 1024 bytes, and the 4096 bytes get a block of
  // their own.
  EXPECT_EQ(total, 1024u + 4096u);
  EXPECT_EQ(Y_MemPoolAllot(any_size, SIZE_MAX - 1, 0), nullptr);

  void* unit = std::memset(Y_MemPoolAllot(units, 0, 0), 1, 24);
  Y_MemPoolReuse(units, unit);
  // The unit comes back still full of ones unless the last argument asks for zeros.
  ASSERT_EQ(Y_MemPoolAllot(units, 0, 1), unit);
  EXPECT_EQ(std::string(static_cast<char*>(unit), 24), std::string(24, '\0'));

  Y_MemPoolReset(any_size);
  EXPECT_EQ(total, 512u);
  Y_MemPoolClose(any_size);
  Y_MemPoolClose(units);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(Y_MemTracePrint(), blocks);
}

}  // namespace
