// Which sub-expressions share what the cache keeps of them: the records of a query are kept under
// its signature, and a sub-expression with the same signature on the same database reads them in
// place of searching.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "compile/compile.h"
#include "compile/signature.h"
#include "request/context.h"
#include "support/test_server.h"
#include "syntax/parser.h"

namespace {

constexpr int kMayBeKept = 0;
constexpr int kNotKept = 65535;

Json Database(const std::string& name, bool is_case_sensitive) {
  return {{"name", name},
          {"owner", "ann"},
          {"default_column", "body"},
          {"case_sensitive", is_case_sensitive},
          {"columns",
           {{{"name", "body"}, {"type", "text"}},
            {{"name", "tag"}, {"type", "string"}},
            {{"name", "day"}, {"type", "date"}},
            {{"name", "n"}, {"type", "int32"}}}},
          {"records", Json::parse(R"([
              {"body": "one", "tag": "Even Tag", "day": "2020.01.09", "n": 1},
              {"body": "two", "tag": "odd tag", "day": "2020.01.10", "n": 2},
              {"body": "three", "tag": "even tag", "day": "2020.01.10 12:00:00", "n": 3},
              {"body": "four", "tag": "x$date", "day": "2020.02.01", "n": 4}])")}};
}

// The first database folds case, the second does not.
Json Catalog() {
  return {{"users", {{{"name", "ann"}}}},
          {"databases", {Database("d", false), Database("cs", true)}}};
}

class CachedSignatures : public testing::Test {
 protected:
  ~CachedSignatures() override { server_.Call({{"op", "cache_shut"}}); }

  void StartCache() const {
    EXPECT_GT(server_.Must({{"op", "cache_start"}, {"megabytes", 128}})["value"], 0);
  }

  IdList Ids(const std::string& query) const { return server_.Ids(query); }

  // What the records of the query are kept under on the database, as a search of it signs it.
  std::optional<kvo::Digest> Signature(const std::string& query,
                                       const char* name = "d") const {
    tagYKS_RetrieveDBRec request{.user = server_.user_id(), .user_name = "ann",
                                 .query = query.c_str()};
    kvo::SearchPlan plan;
    tagYKS_DatabaseDict database{};
    EXPECT_TRUE(kvo::SearchPlanBuild(request, plan)) << query;
    EXPECT_TRUE(YKF_GetDatabaseDict(0, name, "", &database));
    std::optional<kvo::SearchContext> context = kvo::SearchContextBuild(plan, database, nullptr);
    EXPECT_TRUE(context);
    kvo::RootQueryContext root(*context);
    root.tree = kvo::QueryExprCopy(plan.query);
    EXPECT_TRUE(kvo::ExprTreeChangeCharset(root.tree, database.charset));
    EXPECT_TRUE(kvo::QueryCompile(root, kvo::CompileStage::kFlattened)) << query;
    if (!root.signatures) return std::nullopt;
    return root.signatures->top;
  }

  int CacheState(const std::string& query) const {
    return server_.Search(query)["cache_state"];
  }

 private:
  const TestServer server_{Catalog()};
};

// Each pair of the first list asks for the same records: a value in another case, where the
// database folds case; a bound of dates written with other digits; a function's operand with other
// blanks. Those of the second list ask for other records, which the kernel tells apart: a month and
// a day, a day and a moment of it, a pattern, and the case where the database keeps it.
TEST_F(CachedSignatures, AreSharedByTextsThatAskForTheSameRecords) {
  using Pair = std::pair<std::string, std::string>;
  const Pair same[] = {
      {"day >= 2020.1.10", "day >= 2020.01.10"},
      {"day < 2020.01.10", "day < 2020.1.10"},
      {"n > 1 AND day <= 2020.1.9", "n > 1 AND day <= 2020.01.09"},
      {"tag = Odd Tag", "tag = odd tag"},
      {"tag = EXACT(Odd   tag)", "tag = EXACT(odd tag)"},
  };
  const Pair other[] = {
      {"day > 2020.1", "day > 2020.01.01"},
      {"day > 2020.1.10", "day >= 2020.1.10"},
      {"day = 2020.01.10", "day = 2020.01.10 12:00:00"},
      {"n > 1 AND day <= 2020.1.9", "n > 1 AND day <= 2020.01.09 00:00"},
      {"tag = odd tag", "tag = odd tag%"},
  };
  for (const auto& [first, second] : same) EXPECT_EQ(Ids(first), Ids(second)) << second;
  StartCache();
  for (const auto& [first, second] : same) {
    const std::optional<kvo::Digest> signature = Signature(first);
    ASSERT_TRUE(signature) << first;
    EXPECT_EQ(Signature(second), signature) << first << " and " << second;
  }
  for (const auto& [first, second] : other) {
    const std::optional<kvo::Digest> signature = Signature(first);
    ASSERT_TRUE(signature) << first;
    EXPECT_NE(Signature(second), signature) << first << " and " << second;
  }
  EXPECT_NE(Signature("tag = Even Tag", "cs"), Signature("tag = even tag", "cs"));
}

// A query is kept unless its answer may change while the database does not: a value that the
// kernel reads as today, or now, or the user. A single value would be answered without the cache,
// so each stands beside another.
TEST_F(CachedSignatures, OnlyValuesOfTheClockOrTheUserAreNeverKept) {
  StartCache();
  EXPECT_EQ(CacheState("n > 1 AND tag = 'x$date'"), kMayBeKept);
  EXPECT_EQ(CacheState("n > 1 AND tag = x$time, 'odd tag'"), kMayBeKept);
  EXPECT_EQ(CacheState("n > 1 AND day <= $DATE(-1)"), kNotKept);
  EXPECT_EQ(CacheState("n > 1 AND day = '$time'"), kNotKept);
  EXPECT_EQ(CacheState("n > 1 AND day = 2020.01.01 TO $date"), kNotKept);
  EXPECT_EQ(CacheState("n > 1 AND tag = $USER"), kNotKept);
}

}  // namespace
