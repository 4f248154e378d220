// A search whose records go straight to the host's callback keeps no result, and so takes a way of
// its own through the building of a result; so does a result of one plain word. Removing every
// user's history at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "kvosearch.h"
#include "support/test_server.h"

namespace {

using testing::ElementsAre;

Json Catalog() {
  Json records = Json::array();
  for (int i = 1; i <= 6; ++i) records.push_back({{"body", i % 2 == 0 ? "even" : "odd"}});
  return {{"databases",
           {{{"name", "d"},
             {"owner", "admin"},
             {"default_column", "body"},
             {"columns", {{{"name", "body"}, {"type", "text"}}}},
             {"records", records}}}}};
}

IdList Delivered(const TestServer& server, const std::string& query) {
  const Json reply = server.Search(query, {{"deliver_ids", 1}});
  EXPECT_EQ(ErrorOf(reply), 0) << reply;
  IdList ids = reply.value("ids", IdList());
  std::sort(ids.begin(), ids.end());
  return ids;
}

// A query that is only a wildcard asks for every record as it stands, without the index.
TEST(DeliveredIds, EveryRecordIsDeliveredForAQueryOfAllRecords) {
  const TestServer server(Catalog());
  EXPECT_THAT(Delivered(server, "%"), ElementsAre(1, 2, 3, 4, 5, 6));
  EXPECT_THAT(Delivered(server, "even"), ElementsAre(2, 4, 6));
}

// The result of one plain word is built in pages straight from the word's postings, which keep its
// places: its records are marked where the word stands when they are fetched.
TEST(OneWordResults, AreMarkedWhereTheWordStands) {
  Json catalog = Catalog();
  catalog["databases"][0]["records"] = {{{"body", "the red fox and a fox"}}, {{"body", "no such"}}};
  const TestServer server(catalog);
  const Json found = server.Search("fox");
  ASSERT_EQ(found["hits"], 1) << found;
  const Json record = server.Fetch(found, {{"columns", "body"}, {"trace", 4}}).at(0);
  EXPECT_EQ(record["columns"][0]["points"], Json::parse("[[8, 3, 0], [18, 3, 0]]"));
}

// User 0 and result 0 stand for every history: each user's results go, and the next search of
// each starts a history anew.
TEST(RemovedHistories, RemovingEveryHistoryTakesEachUsersResults) {
  Json catalog = Catalog();
  catalog["users"] = {{{"name", "admin"}}, {{"name", "ann"}}};
  catalog["databases"][0]["public"] = true;
  const TestServer server(catalog);
  const auto first_result = [&](const char* user) {
    return server.Call({{"op", "check"}, {"user", user}, {"result", 1}});
  };
  for (const char* user : {"admin", "ann"}) {
    ASSERT_EQ(ErrorOf(server.Search("even", {{"user", user}})), 0);
    EXPECT_EQ(ErrorOf(first_result(user)), 0) << user;
  }
  ASSERT_NE(YKF_RemoveRetrievalHist(0, 0), 0);
  for (const char* user : {"admin", "ann"}) {
    EXPECT_NE(ErrorOf(first_result(user)), 0) << user;
    const Json reply = server.Search("odd", {{"user", user}});
    EXPECT_EQ(reply["result"], 1) << user;
    EXPECT_THAT(server.FetchIds(reply, {{"user", user}}), ElementsAre(1, 3, 5)) << user;
  }
}

}  // namespace
