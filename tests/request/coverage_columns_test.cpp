// Column groups, the group of all text, the request's answer to an unknown column, and operands
// that must meet in one column: each searched through the exports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_server.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// "either" holds a word found in the title or the body, "both" one found in each, "joined" an
// expression whose operands may each be found in another of the two, and "outer" holds "either"
// beside the tag. "secret" is hidden, so the group of all text leaves it out.
Json Catalog() {
  return Json::parse(R"({"databases": [{
      "name": "d", "owner": "admin", "default_column": "body",
      "columns": [
        {"name": "title", "type": "text"},
        {"name": "body", "type": "text"},
        {"name": "tag", "type": "string"},
        {"name": "secret", "type": "text", "hidden": true},
        {"name": "either", "type": "group", "columns": ["title", "body"]},
        {"name": "both", "type": "group", "columns": ["title", "body"], "operator": "*"},
        {"name": "joined", "type": "group", "columns": ["title", "body"], "together": true},
        {"name": "outer", "type": "group", "columns": ["either", "tag"]}],
      "records": [
        {"title": "red fox", "body": "quick dog", "tag": "wild"},
        {"title": "blue whale", "body": "red sea", "tag": "sea"},
        {"title": "green tree", "body": "tall tree fox", "tag": "wood"},
        {"title": "plain", "body": "nothing here", "secret": "red"},
        {"title": "red roof", "body": "red door", "tag": "red"}]}],
    "views": [{"name": "v", "owner": "admin", "members": ["d"]}]})");
}

class Columns : public testing::Test {
 protected:
  TestServer server_{Catalog()};
};

TEST_F(Columns, AGroupSearchesItsMembersCombinedAsItSays) {
  EXPECT_THAT(server_.Ids("either = red"), ElementsAre(1, 2, 5));
  EXPECT_THAT(server_.Ids("both = red"), ElementsAre(5));
  EXPECT_THAT(server_.Ids("both = tree"), ElementsAre(3));
  // Each member is given the whole expression: no one column holds both fox and dog.
  EXPECT_THAT(server_.Ids("either = (fox AND dog)"), IsEmpty());
  // Searched together, fox may be in the title and dog in the body.
  EXPECT_THAT(server_.Ids("joined = (fox AND dog)"), ElementsAre(1));
  EXPECT_THAT(server_.Ids("joined = (tall AND green)"), ElementsAre(3));
  // A group within a group.
  EXPECT_THAT(server_.Ids("outer = sea"), ElementsAre(2));
  EXPECT_THAT(server_.Ids("outer = wild"), ElementsAre(1));
}

TEST_F(Columns, AGroupIsSearchedThroughAView) {
  const Json view = {{"databases", {"v"}}};
  EXPECT_THAT(server_.Ids("either = red", view), ElementsAre(1, 2, 5));
  EXPECT_THAT(server_.Ids("joined = (fox AND dog)", view), ElementsAre(1));
  EXPECT_THAT(server_.Ids("outer = wild", view), ElementsAre(1));
}

// Each group of the chain holds the next; past sixteen the search refuses to go deeper.
TEST(ColumnGroups, AChainOfGroupsTooDeepIsRefused) {
  const auto chain = [](int groups) {
    // A group's members are defined before it.
    Json columns = {{{"name", "body"}, {"type", "text"}}};
    for (int i = groups - 1; i >= 0; --i) {
      const std::string next = i + 1 < groups ? "g" + std::to_string(i + 1) : "body";
      columns.push_back(
          {{"name", "g" + std::to_string(i)}, {"type", "group"}, {"columns", {next}}});
    }
    return Json{{"databases",
                 {{{"name", "d"},
                   {"owner", "admin"},
                   {"default_column", "body"},
                   {"columns", columns},
                   {"records", {{{"body", "deep"}}, {{"body", "shallow"}}}}}}}};
  };
  {
    const TestServer server(chain(16));
    EXPECT_THAT(server.Ids("g0 = deep"), ElementsAre(1));
  }
  const TestServer server(chain(17));
  EXPECT_EQ(ErrorOf(server.Search("g0 = deep")), 18568);
  EXPECT_EQ(ErrorOf(server.Search("g0 = deep AND/COL shallow")), 18568);
}

TEST_F(Columns, AllTextLeavesOutHiddenColumns) {
  EXPECT_THAT(server_.Ids("$DUMMY = red"), ElementsAre(1, 2, 5));
  EXPECT_THAT(server_.Ids("secret = red"), ElementsAre(4));
  EXPECT_THAT(server_.Ids("red", {{"columns", "*"}}), ElementsAre(1, 2, 5));
}

// The request's relevance word says what a column that the database lacks stands for.
TEST_F(Columns, AnUnknownColumnIsWhatTheRequestSays) {
  EXPECT_EQ(ErrorOf(server_.Search("nowhere = red")), 18027);
  const auto ids = [&](const std::string& word, const std::string& query) {
    return server_.Ids(query, {{"relevance_word", word}});
  };
  EXPECT_THAT(ids("$ZERO", "nowhere = red"), IsEmpty());
  EXPECT_THAT(ids("$ZERO", "nowhere = red OR fox"), ElementsAre(3));
  EXPECT_THAT(ids("$DUMMY", "nowhere = red"), ElementsAre(1, 2, 5));
  EXPECT_THAT(ids("title", "nowhere = red"), ElementsAre(1, 5));
  EXPECT_THAT(ids("$DEFAULT", "nowhere = red"), ElementsAre(2, 5));
  EXPECT_THAT(ids("$IGNORE", "nowhere = red AND door"), ElementsAre(5));
  EXPECT_EQ(ErrorOf(server_.Search("nowhere = red", {{"relevance_word", "$NOTHING"}})), 18573);
}

TEST_F(Columns, OperandsThatMeetInOneColumnAreSoughtInEachAlone) {
  // In the body alone, the default.
  EXPECT_THAT(server_.Ids("tree AND/COL fox"), ElementsAre(3));
  EXPECT_THAT(server_.Ids("red AND/COL door"), ElementsAre(5));
  // The request's columns given to each operand apart: then both words must be in the same one.
  const Json each = {{"columns", "title,body"}, {"column_mode", 1}};
  EXPECT_THAT(server_.Ids("fox AND dog", {{"columns", "title,body"}}), IsEmpty());
  EXPECT_THAT(server_.Ids("fox AND dog", each), ElementsAre(1));
  EXPECT_THAT(server_.Ids("fox AND/COL dog", each), IsEmpty());
  EXPECT_THAT(server_.Ids("red AND/COL roof", each), ElementsAre(5));
  EXPECT_THAT(server_.Ids("either = fox AND/COL tree"), ElementsAre(3));
}

}  // namespace
