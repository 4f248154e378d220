// A search whose records go straight to the host's callback keeps no result, and so takes a way of
// its own through the building of a result.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
