// What a process that died while it replaced a listed result's order or report left beside the
// result is gone once the next process has opened the history, and the result reads as before.
#include <gtest/gtest.h>

#include <fstream>

#include "kill/program.h"
#include "support/test_home.h"
#include "support/test_records.h"

namespace {

using namespace kill_test;
namespace fs = std::filesystem;

constexpr int kRecords = 6;

// `n` differs in each record, so the "-n" sort has no ties and its order can be compared exactly.
Json Catalog() {
  Json records = Json::array();
  for (int i = 1; i <= kRecords; ++i) records.push_back({{"body", ColourWords(i)}, {"n", i}});
  return {
      {"users", {{{"name", "ann"}}}},
      {"databases",
       {{{"name", "d1"},
         {"owner", "ann"},
         {"default_column", "body"},
         {"columns", {{{"name", "body"}, {"type", "text"}}, {{"name", "n"}, {"type", "int32"}}}},
         {"records", records}}}}};
}

TEST(Leftovers, TheNextProcessDeletesTheDraftsAndSpareVectorsOfAListedResult) {
  TestHome home;
  home.Load(Catalog());
  const fs::path scratch = home.path().parent_path();
  const Json search = {{"op", "search"}, {"user", "ann"}, {"databases", {"d1"}},
                       {"query", "red"}, {"sort", "-n"},  {"vector", true}};
  const Json keys = {
      {"op", "sort_keys"}, {"user", "ann"}, {"result", 1}, {"first", 1}, {"count", 9}};
  // Replies come back in the order of the requests. `keys` names result 1 before the search has
  // run, which is why the next assertions check that the search was given that number.
  const Ending first =
      RunBatch(home.path(), scratch, {search, keys, {{"op", "history_dir"}, {"user", "ann"}}});
  ASSERT_EQ(first.replies.size(), 3u) << first.errors;
  ASSERT_EQ(first.replies[0]["result"], 1) << first.replies[0].dump();
  const fs::path history = first.replies[2]["path"].get<std::string>();
  // Without this file at the start, finding it at the end would not show that the clean-up had
  // spared it.
  ASSERT_TRUE(fs::exists(history / "1.VECT"));

  // These names share the "1." of the live files `1.VECT` and `1.LIST`, so a deletion by that
  // prefix alone would fail the last two checks.
  const char* const left[] = {"1.VECTB", "1.VECTB1", "1.VECT1", "1.LIST.NEW"};
  for (const char* name : left) std::ofstream(history / name) << "left by a process that died";
  // This run only reads. Its rows must equal the reply to the same request made before the
  // leftovers existed.
  const Ending next = RunBatch(home.path(), scratch, {keys});
  ASSERT_EQ(next.replies.size(), 1u) << next.errors;
  EXPECT_EQ(next.replies[0]["rows"], first.replies[1]["rows"]);
  for (const char* name : left) EXPECT_FALSE(fs::exists(history / name)) << name;
  EXPECT_TRUE(fs::exists(history / "1.VECT"));
  EXPECT_TRUE(fs::exists(history / "1.LIST"));
}

}  // namespace
