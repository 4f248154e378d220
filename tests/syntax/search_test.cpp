/*
 * Checks that huge or deeply nested queries, sent to a test server from a small stack, end in the
 * right record ids or an error code. The first test builds its texts with two chain helpers and
 * runs them over nine records that share one word. The second leaves the server out and allots
 * straight from a query's memory pools, to pin down when the memory limit refuses.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "compile/root_context.h"
#include "describe.h"
#include "support/test_server.h"

namespace kvo::testing {
namespace {

using ::testing::ElementsAre;

// Record i holds the words "every" and "w<i>".
Json Catalog() {
  Json lines = Json::array();
  for (int i = 1; i <= 9; ++i) lines.push_back({{"body", "every w" + std::to_string(i)}});
  return {{"users", {{{"name", "ann"}}}},
          {"databases",
           {{{"name", "d1"},
             {"owner", "ann"},
             {"default_column", "body"},
             {"columns", {{{"name", "body"}, {"type", "text"}}}},
             {"records", lines}}}}};
}

std::string OrChain(int count, int first) {
  std::string text = "w" + std::to_string(first);
  for (int i = first + 1; i < first + count; ++i) text += " OR w" + std::to_string(i);
  return text;
}

// Operators that flattening cannot join, each the left operand of the next.
std::string UnjoinableChain(int count) {
  std::string text = "every";
  for (int i = 1; i <= count; ++i) text += " AND/SEN<=" + std::to_string(i) + " every";
  return text;
}

TEST(QueryOnASmallStack, IsAnsweredOrRefused) {
  const TestServer server(Catalog());
  RunOnStack(kSmallStack, [&] {
    // Of the 100,000 words only w8 and w9 exist, so two records answer.
    EXPECT_THAT(server.Ids(OrChain(100'000, 8)), ElementsAre(8, 9));
    EXPECT_EQ(server.Ids(UnjoinableChain(300)).size(), 9u);

    std::string nested;
    // The outermost level reads every * (every + ...), which all nine records satisfy although w3
    // stands innermost.
    for (int i = 0; i < 128; ++i) nested += i % 2 == 0 ? "every * (" : "every + (";
    nested += "w3" + std::string(128, ')');
    EXPECT_EQ(server.Ids(nested).size(), 9u);
    EXPECT_THAT(server.Ids(nested + " * w3"), ElementsAre(3));

    const Json refused = server.Search(UnjoinableChain(301));
    EXPECT_EQ(ErrorOf(refused), 18568);
    std::string statistics = "COUNT(*)";
    for (int i = 0; i < 100'000; ++i) statistics += " + 1";
    EXPECT_EQ(ErrorOf(server.Search("every", {{"statistics", statistics}})), 18522);
  });
}

TEST(QueryPools, RefuseTheAllotmentAfterTheOneThatPassesTheLimit) {
  const SearchPlan plan;
  SearchContext context{plan};
  RootQueryContext root(context);
  EXPECT_GE(root.memory.limit, 0x40000000u);
  EXPECT_LE(root.memory.limit, 0xFFFFFFFFu);

  constexpr size_t kBlock = 40'000;
  // The limit is tested before a block is added, not after, so two allotments succeed and the
  // third is refused.
  root.memory.limit = 2 * kBlock;
  const auto allot = [&] {
    return Guarded(false,
                   [&] { return QueryPoolAllot(root, QueryPool::kNodes, kBlock) != nullptr; });
  };
  EXPECT_TRUE(allot());  // one pool block, under the limit
  EXPECT_TRUE(allot());  // a second block, which passes it
  // Cleared so that the code and prompt read below come from the refused call.
  Y_ClearError();
  EXPECT_FALSE(allot());
  EXPECT_EQ(LastError(), ErrorCode::kQueryMemoryLimit);
  EXPECT_TRUE(LastPrompt().starts_with("Total PoolSize ")) << LastPrompt();

  // Closing the pool takes its blocks off the total, so the same request fits again.
  QueryPoolClose(root, QueryPool::kNodes);
  EXPECT_TRUE(allot());
}

}  // namespace
}  // namespace kvo::testing
