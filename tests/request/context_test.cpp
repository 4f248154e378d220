#include <gtest/gtest.h>

#include <algorithm>

#include "jxrkit.h"
#include "request/context.h"
#include "support/test_server.h"

namespace {

Json Catalog(uint32_t divisor) {
  Json catalog = Json::parse(R"({"users": [{"name": "ann"}], "databases": [{"name": "d",
      "owner": "ann", "columns": [{"name": "body", "type": "text"}], "records": [{"body": "x"}]}]})");
  catalog["config"] = {{"thread_divisor", divisor}};
  return catalog;
}

uint32_t PlannedOpenFiles(bool lists_words) {
  kvo::SearchPlan plan;
  if (lists_words) {
    const tagYKS_RetrieveDBWord request{.user = 1, .user_name = "ann", .query = "x"};
    EXPECT_TRUE(kvo::SearchPlanBuild(request, plan));
  } else {
    tagYKS_RetrieveDBRec request{.user = 1, .user_name = "ann", .query = "x"};
    EXPECT_TRUE(kvo::SearchPlanBuild(request, plan));
  }
  return plan.open_file_limit;
}

// A request may keep all the process's files open, or its share of them while requests run side
// by side on thread groups: by the server's divisor, half when that is 0, and never fewer than 8.
TEST(SearchPlan, KeepsTheShareOfOpenFilesThatARequestMayHold) {
  EXPECT_EQ(kvo::OpenFileLimitOf(10, true, 4), 8u);
  EXPECT_EQ(kvo::OpenFileLimitOf(1000, true, 4), 250u);
  EXPECT_EQ(kvo::OpenFileLimitOf(1000, true, 0), 500u);
  EXPECT_EQ(kvo::OpenFileLimitOf(1000, false, 4), 1000u);
  EXPECT_EQ(kvo::OpenFileLimitOf(5, false, 0), 8u);

  const uint32_t files = Y_GetFileOpenLimit();
  for (const bool lists_words : {false, true}) {
    {
      const TestServer alone(Catalog(4));
      EXPECT_EQ(PlannedOpenFiles(lists_words), std::max(files, 8u)) << lists_words;
    }
    {
      const TestServer threaded(Catalog(4), 2);
      EXPECT_EQ(PlannedOpenFiles(lists_words), std::max(files / 4, 8u)) << lists_words;
    }
    {
      const TestServer threaded(Catalog(0), 2);
      EXPECT_EQ(PlannedOpenFiles(lists_words), std::max(files / 2, 8u)) << lists_words;
    }
  }
}

}  // namespace
