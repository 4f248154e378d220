// Ways through the operand nodes that no other test takes: a stored-value filter that is sought
// rather than stepped, patterns expanded by the kernel's lexical find, a LIKE that keeps one
// operand, a long list of values, BEYOND over marked keys, and LIKE over grouped ideographs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_server.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

Json Catalog() {
  return Json::parse(R"({"databases": [{
      "name": "d", "owner": "admin", "default_column": "body",
      "columns": [
        {"name": "body", "type": "text"},
        {"name": "tag", "type": "string"},
        {"name": "marked", "type": "string", "marked_keys": true},
        {"name": "n", "type": "int32"}],
      "records": [
        {"body": "quick fox", "tag": "apple", "marked": "apple", "n": 1},
        {"body": "quiet dog", "tag": "berry", "marked": "berry", "n": 2},
        {"body": "queen fox", "tag": "cherry", "marked": "cherry", "n": 3},
        {"body": "green tree", "tag": "date", "marked": "date", "n": 4},
        {"body": "quick tree", "tag": "elder", "marked": "elder", "n": 5}]}]})");
}

class Nodes : public testing::Test {
 protected:
  TestServer server_{Catalog()};
};

// Beside a rarer operand, the filter is asked for the records at or below the other's.
TEST_F(Nodes, AStoredValueFilterIsSoughtBesideATerm) {
  EXPECT_THAT(server_.Ids("fox AND n > DATA(2)"), ElementsAre(3));
  EXPECT_THAT(server_.Ids("tree AND n <= DATA(4)"), ElementsAre(4));
  EXPECT_THAT(server_.Ids("quick AND n = DATA(9)"), IsEmpty());
}

TEST_F(Nodes, TheLexicalFindExpandsPatternsAsTheIndexDoes) {
  const Json finder = {{"switches", {"text_finder"}}};
  const std::vector<std::pair<std::string, IdList>> cases = {
      {"qu%", {1, 2, 3, 5}}, {"%ee%", {3, 4, 5}}, {"qui?k", {1, 5}}, {"zz%", {}}};
  for (const auto& [query, ids] : cases) {
    EXPECT_THAT(server_.Ids(query), ElementsAreArray(ids)) << query;
    EXPECT_THAT(server_.Ids(query, finder), ElementsAreArray(ids)) << query;
  }
}

TEST_F(Nodes, ALikeWhoseWordsAreOneIsThatWord) {
  EXPECT_THAT(server_.Ids("LIKE(fox fox)"), ElementsAre(1, 3));
  EXPECT_THAT(server_.Ids("LIKE(Tree tree)"), ElementsAre(4, 5));
}

// The request's compile mode says what an operand whose text holds no word stands for.
TEST_F(Nodes, AnOperandWithoutWordsIsWhatTheCompileModeSays) {
  const auto ids = [&](const std::string& query, int mode) {
    return server_.Ids(query, {{"compile_mode", mode}});
  };
  EXPECT_THAT(ids("fox OR '!!'", 0), ElementsAre(1, 3));
  EXPECT_THAT(ids("fox AND '!!'", 0), IsEmpty());
  EXPECT_THAT(ids("fox AND '!!'", 2), ElementsAre(1, 3));
  EXPECT_THAT(ids("fox OR '!!'", 2), ElementsAre(1, 2, 3, 4, 5));
  EXPECT_THAT(ids("fox AND '!!'", 3), ElementsAre(1, 3));
  EXPECT_THAT(ids("fox OR '!!'", 3), ElementsAre(1, 3));
}

// Past a few dozen, the values of a list are looked for in one walk of the index.
TEST_F(Nodes, ALongListOfValuesFindsEachOfThem) {
  std::string list = "apple, date";
  for (int i = 0; i < 70; ++i) list += ", absent" + std::to_string(i);
  EXPECT_THAT(server_.Ids("tag = " + list), ElementsAre(1, 4));
  EXPECT_THAT(server_.Ids("marked = " + list), ElementsAre(1, 4));
}

TEST_F(Nodes, BeyondOverMarkedKeysFindsWhatLiesOutside) {
  EXPECT_THAT(server_.Ids("tag = BEYOND[berry, date]"), ElementsAre(1, 5));
  EXPECT_THAT(server_.Ids("marked = BEYOND[berry, date]"), ElementsAre(1, 5));
  EXPECT_THAT(server_.Ids("marked = BETWEEN[berry, date]"), ElementsAre(2, 3, 4));
}

// Ideographs are indexed one to a word; LIKE asks for those of a run to stand together, in order.
// A space takes no position, so it does not part them.
TEST(NodesOfIdeographs, ALikeKeepsARunOfIdeographsTogether) {
  const TestServer server(Json::parse(R"({"databases": [{
      "name": "d", "owner": "admin", "default_column": "body", "group_ideographs": true,
      "columns": [{"name": "body", "type": "text"}],
      "records": [{"body": "红色的狐狸"}, {"body": "色红"},
                  {"body": "红 色"}, {"body": "狐狸"}]}]})"));
  EXPECT_THAT(server.Ids("LIKE(红色)"), ElementsAre(1, 3));
  EXPECT_THAT(server.Ids("LIKE(红色 狐狸)"), ElementsAre(1));
}

}  // namespace
