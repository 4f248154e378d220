// With the cache on, searches of a view, and queries that name several columns, are told apart by
// what they ask and answered as without it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_server.h"

namespace {

using testing::ElementsAreArray;

Json Database(const std::string& name, const Json& records) {
  return {{"name", name},
          {"owner", "admin"},
          {"default_column", "body"},
          {"columns",
           {{{"name", "title"}, {"type", "text"}},
            {{"name", "body"}, {"type", "text"}},
            {{"name", "n"}, {"type", "int32"}}}},
          {"records", records}};
}

Json Catalog() {
  return {{"databases",
           {Database("a", Json::parse(R"([{"title": "red fox", "body": "quick dog", "n": 1},
                                          {"title": "blue whale", "body": "red sea", "n": 2},
                                          {"title": "red roof", "body": "red door", "n": 3}])")),
            Database("b", Json::parse(R"([{"title": "red", "n": 5}, {"body": "red", "n": 0}])"))}},
          {"views",
           {{{"name", "v"}, {"owner", "admin"}, {"members", {"a", "b"}}, {"filter", "n > 1"}}}}};
}

struct Case {
  std::string source;
  std::string query;
  IdList ids;  // of the first database or of the view's records, ascending
  int hits;
};

// Each query is asked once before the cache starts and twice after it, so that the second may be
// answered from what the first left in the cache: a signature that left out the columns' operator
// or the view would answer one query with another's records.
TEST(CachedSearches, ViewsAndColumnListsGetTheirOwnAnswers) {
  const TestServer server(Catalog());
  const std::vector<Case> cases = {
      {"a", "title, body += red", {1, 2, 3}, 3},     {"a", "title, body *= red", {3}, 1},
      {"a", "title, body -= red", {1}, 1},           {"a", "title, body ^= red", {1, 2}, 2},
      {"a", "title, body *= red AND n > 2", {3}, 1}, {"v", "title, body += red", {1, 2, 3}, 3},
      {"v", "title, body *= red", {3}, 1},           {"v", "title, body ^= red", {1, 2}, 2}};
  const auto check = [&](const Case& item) {
    const Json reply = server.Search(item.query, {{"databases", {item.source}}});
    ASSERT_EQ(ErrorOf(reply), 0) << reply;
    EXPECT_EQ(reply["hits"], item.hits) << item.source << ": " << item.query;
    IdList ids = server.FetchIds(reply);
    std::sort(ids.begin(), ids.end());
    EXPECT_THAT(ids, ElementsAreArray(item.ids)) << item.source << ": " << item.query;
  };
  for (const Case& item : cases) check(item);

  ASSERT_GT(server.Must({{"op", "cache_start"}, {"megabytes", 128}})["value"], 0);
  EXPECT_EQ(server.Must({{"op", "cache_load"}, {"database", "v"}, {"column", "title"}})["value"],
            1);
  for (const Case& item : cases) {
    check(item);
    check(item);
  }
  server.Must({{"op", "cache_shut"}});
}

// A report may be kept as the answer to its request only when every database's records were found
// now and stored in a running cache, whatever columns the query names.
TEST(CachedSearches, KeepAReportOnlyWhenItsRecordsWereStoredNow) {
  constexpr int kMayBeKept = 0;
  constexpr int kNotKept = 65535;
  const TestServer server(Catalog());
  const struct {
    std::string query;
    Json extra;
    int hits;  // in the first database
  } cases[] = {
      {"red AND sea", Json::object(), 1},
      {"red AND sea", {{"columns", {"title", "body"}}}, 1},
      {"red OR whale", {{"columns", "title,body"}, {"column_operator", "+"}}, 3},
      {"title, body += red", Json::object(), 3},
      {"title, body += red AND n > 1", Json::object(), 2},
  };
  const auto state = [&](const auto& item, const Json& databases) {
    Json extra = item.extra;
    extra["databases"] = databases;
    const Json reply = server.Search(item.query, extra);
    EXPECT_EQ(ErrorOf(reply), 0) << item.query << ": " << PromptOf(reply);
    if (databases.size() == 1) {
      EXPECT_EQ(reply.value("hits", -1), item.hits) << item.query;
    }
    return reply.value("cache_state", -1);
  };
  const Json one = {"a"};
  const Json both = {"a", "b"};
  for (const auto& item : cases) EXPECT_EQ(state(item, one), kNotKept) << item.query;

  ASSERT_GT(server.Must({{"op", "cache_start"}, {"megabytes", 128}})["value"], 0);
  for (const auto& item : cases) {
    EXPECT_EQ(state(item, one), kMayBeKept) << item.query;
    // Another request, for which the first database's records come out of the cache as they were.
    EXPECT_EQ(state(item, both), kNotKept) << item.query;
  }
  server.Must({{"op", "cache_shut"}});
  for (const auto& item : cases) EXPECT_EQ(state(item, one), kNotKept) << item.query;
}

}  // namespace
