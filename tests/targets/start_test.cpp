#include <gtest/gtest.h>

#include "kvosearch.h"

namespace {

const uint32_t kAgeLimits[YKS_AGE_LIMITS] = {};

// A server has nobody to answer a dialog about a missing disk, so starting the engine turns them
// off for the process, and keeps whatever else the host chose.
TEST(Start, TurnsOffCriticalErrorDialogs) {
#ifndef _WIN32
  GTEST_SKIP() << "only Windows has an error mode";
#endif
  constexpr uint32_t kHostsOwnMode = 0x8000;  // SEM_NOOPENFILEERRORBOX
  Y_SetErrorMode(kHostsOwnMode);
  ASSERT_TRUE(YKF_InitRetrieResource(1.0f, kAgeLimits));
  EXPECT_EQ(Y_SetErrorMode(0), kHostsOwnMode | Y_FAIL_CRITICAL_ERRORS);
  YKF_FreeRetrieResource();
}

}  // namespace
