// "@n": the records of an earlier result, whichever way that result keeps them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/test_server.h"

namespace {

namespace fs = std::filesystem;

// Record i holds "even" or "odd", "many" in every one, and the number 1000 - i.
Json Catalog(int records) {
  Json lines = Json::array();
  for (int i = 1; i <= records; ++i) {
    // Record i gets the id i, and its rank falls below zero after record 1000: record 2500 has the
    // rank -1500. Ascending rank is therefore newest first.
    lines.push_back(
        {{"body", std::string(i % 2 == 0 ? "even" : "odd") + " many"}, {"rank", 1000 - i}});
  }
  const Json columns = {{{"name", "body"}, {"type", "text"}},
                        {{"name", "rank"}, {"type", "int32"}}};
  // Both databases have a record that matches "many", so a result of "e" can be stored and then
  // asked of "d".
  return {{"databases",
           {{{"name", "d"}, {"default_column", "body"}, {"columns", columns}, {"records", lines}},
            {{"name", "e"},
             {"default_column", "body"},
             {"columns", columns},
             {"records", {{{"body", "many"}}}}}}}};
}

int Number(const Json& report) {
  // A refused search throws with the whole report, so that the test shows the reason and never
  // goes on with a number that was not given.
  if (report["ok"] != true) throw std::runtime_error(report.dump());
  return report["result"];
}

std::string At(int result) { return "@" + std::to_string(result); }

IdList Sorted(IdList ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// An incremental result holds the newest of the records that match, and grows as it is fetched.
IdList Held(const TestServer& server, int result, const std::string& query, bool is_incremental) {
  // A sorted result is fetched in its own order; the comparison with a query on "@n" needs
  // ascending ids.
  if (!is_incremental) return Sorted(server.FetchIds(result));
  // The count comes from a lock and not from a fetch, since a fetch would make the result grow
  // before it is compared.
  const size_t count = server.Must({{"op", "lock"}, {"result", result}})["count"];
  const IdList all = server.Ids(query);
  // The newest records are the last ids of the full answer. If 300 are held of the 1250 that match
  // "even", these are 1902 to 2500. The minimum keeps the start from falling before the first id.
  return {all.end() - static_cast<ptrdiff_t>(std::min(count, all.size())), all.end()};
}

TEST(StoredResults, YieldWhatTheResultHoldsInAnyOrder) {
  const TestServer server(Catalog(2500));
  const struct {
    const char* name;
    Json request;
  } results[] = {
      {"plain", Json::object()},
      {"sorted", {{"sort", "rank"}}},
      {"best few", {{"sort", "-rank"}, {"top", 7}}},
      {"best many", {{"sort", "rank"}, {"top", 1100}}},
      {"incremental", {{"limit_records", 1}, {"record_limit", 300}}},
  };
  // Both queries match more than the largest "top": 1250 and 2500 records against 1100, so the
  // limits really cut. For "many", the best 7 by "-rank" are the ids 1 to 7, and the best 1100 by
  // "rank" are 1401 to 2500.
  for (const auto& [name, request] : results) {
    for (const char* query : {"even", "many"}) {
      const int result = Number(server.Search(query, request));
      const IdList held = Held(server, result, query, request.contains("limit_records"));
      EXPECT_EQ(server.Ids(At(result)), held) << name << " " << query;
      IdList odd;
      // Odd ids are the records that say "odd", so the expected answer follows from the held ids
      // alone. For the query "even" it is empty.
      std::copy_if(held.begin(), held.end(), std::back_inserter(odd),
                   [](uint32_t id) { return id % 2 == 1; });
      EXPECT_EQ(server.Ids(At(result) + " AND odd"), odd) << name << " " << query;
    }
  }
}

}  // namespace

namespace {

fs::path HistoryDir(const TestServer& server) {
  return server.Must({{"op", "history_dir"}}).at("path").get<std::string>();
}

// Cuts every file of the result whose name starts so.
int CutFiles(const TestServer& server, const std::string& start) {
  int cut = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(HistoryDir(server))) {
    // The caller's prefix includes the dot after the number, so "1.SECT" does not also pick the
    // files of result 11.
    if (!entry.path().filename().string().starts_with(start)) continue;
    // The first half stays as it was, so the file still begins like a whole one and only its end
    // is gone.
    fs::resize_file(entry.path(), fs::file_size(entry.path()) / 2);
    ++cut;
  }
  return cut;
}

TEST(StoredResults, OfAnotherDatabaseYieldNothingAndDamagedOnesFail) {
  const TestServer server(Catalog(3000));
  const int many = Number(server.Search("many"));
  const int other = Number(server.Search("many", {{"databases", {"e"}}}));
  // The one record of "e" must not be taken for the record with the same id in "d", though that
  // one says "many" too.
  EXPECT_EQ(server.Ids(At(other)), IdList{});
  // The empty operand adds nothing and spoils nothing: half of the 3000 records are even.
  EXPECT_EQ(server.Ids(At(other) + " OR even").size(), 1500u);
  EXPECT_EQ(ErrorOf(server.Search("@99 OR even")), 18518);

  // Without a file that was really cut, the expectations below would prove nothing.
  ASSERT_GT(CutFiles(server, std::to_string(many) + ".SECT"), 0);
  // The other operand alone would find 1500 records. The query must fail all the same, and not
  // pass off a partial answer as the whole.
  const Json damaged = server.Search(At(many) + " OR even");
  EXPECT_NE(damaged["ok"], true) << damaged.dump();
  EXPECT_NE(ErrorOf(damaged), 0);
}

}  // namespace
