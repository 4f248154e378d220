/*
 * Runs jobs on small thread groups and checks what the waiting side gets back: index, output
 * pointer and error. One test holds a job on a promise while another fails at once, which fixes
 * the order they finish in. The other expects refusals while an error is set on the group.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "jxrkit.h"

namespace {

using Group = std::unique_ptr<tagHYTGROUP, decltype(&Y_CloseThreadGroup)>;

constexpr uint32_t kPatience = 60'000;

int Y_CALLBACK AwaitSignal(void* signal, void** out) {
  static_cast<std::future<void>*>(signal)->wait();
  *out = signal;
  return 1;
}

int Y_CALLBACK FailJob(void* job, void** out) {
  *out = job;
  Y_SetLastError(18503, "from the job", __FILE__, __LINE__);
  return 0;
}

TEST(ThreadGroups, HandBackEachJobWithItsResultOrItsError) {
  const Group group(Y_CreateThreadGroup(2), Y_CloseThreadGroup);
  std::promise<void> go;
  std::future<void> signal = go.get_future();
  void* out = nullptr;
  int32_t index = 0;
  uint32_t threads = 0;

  EXPECT_TRUE(Y_AllotThreadGroup(group.get(), AwaitSignal, &signal, 7));
  EXPECT_FALSE(Y_WaitThreadGroup(group.get(), 1, &out, &index));
  EXPECT_EQ(Y_GetLastError(), Y_ERROR_TIMEOUT);

  EXPECT_TRUE(Y_AllotThreadGroup(group.get(), FailJob, &signal, 8));
  // Job 8 may already have returned, but its thread counts as taken until a wait collects it, so
  // job 9 is refused.
  EXPECT_EQ(Y_AvailThreadGroup(group.get(), &threads), 0u);
  EXPECT_FALSE(Y_AllotThreadGroup(group.get(), FailJob, nullptr, 9));
  EXPECT_EQ(Y_GetLastError(), Y_ERROR_THREAD);

  EXPECT_TRUE(Y_WaitThreadGroup(group.get(), kPatience, &out, &index));
  // FailJob did set its output, yet a failed job hands back null, with its error moved to the
  // waiting thread.
  EXPECT_EQ(std::tuple(index, out, Y_GetLastError()), std::tuple(8, nullptr, 18503));

  go.set_value();
  EXPECT_TRUE(Y_WaitThreadGroup(group.get(), kPatience, &out, &index));
  EXPECT_EQ(std::tuple(index, out), std::tuple(7, &signal));
  // With no job left, the wait succeeds at once with index -1.
  EXPECT_TRUE(Y_WaitThreadGroup(group.get(), kPatience, &out, &index));
  EXPECT_EQ(index, -1);
  EXPECT_EQ(Y_AvailThreadGroup(group.get(), &threads), threads);
}

TEST(ThreadGroups, TakeNoJobsWhileCancelled) {
  const Group group(Y_CreateThreadGroup(1), Y_CloseThreadGroup);
  Y_ErrorThreadGroup(group.get(), 1, 18544);
  EXPECT_FALSE(Y_AllotThreadGroup(group.get(), FailJob, nullptr, 0));
  EXPECT_EQ(Y_GetLastError(), 18544);
  // A zero flag lifts the cancellation.
  Y_ErrorThreadGroup(group.get(), 0, 0);
  EXPECT_TRUE(Y_AllotThreadGroup(group.get(), FailJob, nullptr, 0));
}

}  // namespace
