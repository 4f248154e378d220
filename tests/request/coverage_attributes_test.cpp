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
        {"name": "plain", "type": "text"},
        {"name": "n", "type": "int32"},
        {"name": "tag", "type": "string"}],
      "records": [
        {"body": ["a ", {"text": "loud word", "bold": true, "size": 12}], "plain": "loud", "n": 1, "tag": "red"},
        {"body": ["loud ", {"text": "word", "size": 20}], "n": 2, "tag": "blue"},
        {"body": [{"text": "loud", "size": 8}], "n": 3}]}]})");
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

// A flag is there or not and has no value to compare; a whole value has no places and no
// attributes. Without leniency each is refused, named; with it the entry finds nothing and a place
// is not asked for.
TEST(AttributeEntries, RefuseWhatAColumnCannotTell) {
  const TestServer server(Catalog());
  const Json in_tag = {{"columns", "tag"}};
  const struct {
    const char* query;
    Json extra;
    int code;
    const char* prompt;
  } refused[] = {
      {"loud/bold=1", Json::object(), 18513, "bold"},
      {"loud/bold>0", Json::object(), 18513, "bold"},
      {"n = 1/bold", Json::object(), 18019, "bold"},
      {"n = 1/size>2", Json::object(), 18019, "size"},
      {"red/SEN=0", in_tag, 18028, "SEN"},
      {"red/POS=0", in_tag, 18028, "POS"},
      {"red/FREC>1", in_tag, 18557, "FREC"},
  };
  for (const auto& [query, extra, code, prompt] : refused) {
    const Json reply = server.Search(query, extra);
    EXPECT_EQ(ErrorOf(reply), code) << query;
    EXPECT_EQ(PromptOf(reply), prompt) << query;
  }
  const Json lenient = {{"switches", {"lenient"}}};
  EXPECT_THAT(server.Ids("n = 1/bold", lenient), IsEmpty());
  Json lenient_in_tag = in_tag;
  lenient_in_tag.update(lenient);
  EXPECT_THAT(server.Ids("red/SEN=0 OR blue/FREC>1", lenient_in_tag), ElementsAre(1, 2));
}

}  // namespace
