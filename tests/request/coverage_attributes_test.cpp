// Column entries that test text attributes: two on one attribute must add to each other, and a
// column without attributes refuses them unless the request is lenient.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_server.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

Json Catalog() {
  return Json::parse(R"({"databases": [{
      "name": "d", "owner": "admin", "default_column": "body",
      "columns": [
        {"name": "body", "type": "text", "positions": 8, "limits": "objects",
         "attributes": ["bold", {"name": "size", "valued": true}]},
        {"name": "plain", "type": "text"}],
      "records": [
        {"body": ["a ", {"text": "loud word", "bold": true, "size": 12}], "plain": "loud"},
        {"body": ["loud ", {"text": "word", "size": 20}]},
        {"body": [{"text": "loud", "size": 8}]}]}]})");
}

TEST(AttributeEntries, TwoTestsOfOneAttributeMustAddToEachOther) {
  const TestServer server(Catalog());
  EXPECT_THAT(server.Ids("loud/size>10/size<14"), ElementsAre(1));
  EXPECT_THAT(server.Ids("loud/size!=12/size<14"), ElementsAre(3));
  EXPECT_THAT(server.Ids("loud/bold/size>=12"), ElementsAre(1));
  for (const char* query : {"loud/bold/~bold", "loud/size=12/size=8", "loud/size>2/size>=8"}) {
    EXPECT_EQ(ErrorOf(server.Search(query)), 18510) << query;
  }
}

TEST(AttributeEntries, AColumnWithoutAttributesRefusesThemUnlessLenient) {
  const TestServer server(Catalog());
  const Json reply = server.Search("plain = loud/bold");
  EXPECT_EQ(ErrorOf(reply), 18019);
  EXPECT_EQ(PromptOf(reply), "bold");
  EXPECT_THAT(server.Ids("plain = loud/bold", {{"switches", {"lenient"}}}), IsEmpty());
  EXPECT_THAT(server.Ids("plain = loud/bold OR word/bold", {{"switches", {"lenient"}}}),
              ElementsAre(1));
}

}  // namespace
