/*
 * Classifications of a search result by a column's values are checked here, mostly against counts
 * the tests make or list themselves. A test builds a server from generated or listed records,
 * searches, and sends "classify" with the number of that result, so several classifications can
 * act on one result. CountsOf keeps the order of the reply, so comparing its pairs checks the
 * order of the classes as well as their counts. A classification may also sort or cut the result,
 * which is why some tests read the records back afterwards. Others compare error codes for columns
 * and requests that must be refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "history/report.h"
#include "shop.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

using Counts = std::vector<std::pair<std::string, int>>;

Counts CountsOf(const Json& reply) {
  Counts counts;
  for (const Json& each : reply.at("classes")) counts.emplace_back(each["value"], each["count"]);
  return counts;
}

// Searches anew for each call, so no case meets an order or a cut that an earlier classification
// left on the result.
Counts Classify(const TestServer& server, const Json& request) {
  const Json report = server.Search("goods");
  return CountsOf(server.Must(Request("classify", report, With({{"column", "v"}}, request))));
}

// By ascending tag.
Counts TagCounts(const std::vector<Good>& goods, const std::set<int>& shops) {
  std::map<std::string, int> counts;
  for (const Good& good : goods) {
    // The set drops repeats within a record: a good with the tag "t3" twice adds one to "t3", not
    // two.
    for (const std::string& tag : std::set(good.tags.begin(), good.tags.end())) {
      // A good of another shop adds 0 but still creates the entry for its tag. The lists made for
      // different shops therefore hold the same tags at the same index, which the comparison by
      // index in the test below needs.
      counts[tag] += shops.contains(good.shop);
    }
  }
  return {counts.begin(), counts.end()};
}

TEST(Classes, EqualADirectCountForTheWholeAndForEachEntry) {
  Shops shops = MakeShops({1500, 30, 700});
  // With the view reduced to these two, "shop2" and "every" share no record, and the reply has one
  // entry for each of the two sources searched.
  shops.catalog["views"][0]["members"] = {"shop0", "shop1"};
  const TestServer server(shops.catalog, 3);
  for (const std::string query : {"%", "red", "red + green"}) {
    // No record holds "green", so "red + green" finds the same records as "red".
    const std::vector<Good> goods = query == "%" ? shops.goods : RedOnes(shops.goods);
    const Json report = server.Search(query, {{"databases", {"shop2", "every"}}, {"sort", "day"}});
    const Hits order = HitsOf(server, report);
    const Json reply =
        server.Must(Request("classify", report, {{"column", "tags"}, {"ascending", 1}}));
    EXPECT_EQ(CountsOf(reply), TagCounts(goods, {0, 1, 2}));
    for (size_t at = 0; at < reply["classes"].size(); ++at) {
      EXPECT_EQ(reply["entries"][0]["values"][at], TagCounts(goods, {2})[at].second);
      EXPECT_EQ(reply["entries"][1]["values"][at], TagCounts(goods, {0, 1})[at].second);
    }
    EXPECT_EQ(CountsOf(server.Must(Request("report", report, Json::object()))), CountsOf(reply));
    // Without a "sort" of its own the classification must leave the order of the result alone.
    EXPECT_EQ(HitsOf(server, report), order);
  }
}

TEST(Classes, MoreStringsThanAreRememberedAreCountedAllTheSame) {
  Json values;
  // 15000 records over 5000 different values give each value exactly three records.
  for (int i = 0; i < 15000; ++i) values.push_back("v" + std::to_string(i % 5000));
  const TestServer server(Catalog({ValueDatabase("d", "string", values)}));
  EXPECT_THAT(Classify(server, Json::object()),
              testing::AllOf(testing::SizeIs(5000), testing::Each(Pair(testing::_, 3))));
}

TEST(Classes, AreChosenAndOrderedAsAsked) {
  const TestServer server(
      Catalog({ValueDatabase("d", "int32", {9, 10, -3, 10, nullptr, 7, 10, -3, 9})}));
  // Equal counts fall back to the value in the direction asked for: 9 before -3 when descending,
  // -3 before 9 when ascending. The record without a value is in no class. One class at most keeps
  // 9, the value of the first record, not the most frequent. "10" and "10.0" are one number and
  // give one class, while the listed "5" stays with a count of 0. The expression matches nothing
  // but an empty piece of 9 and 7, so these make no class.
  const std::pair<Json, Counts> cases[] = {
      {Json::object(), {{"10", 3}, {"9", 2}, {"7", 1}, {"-3", 2}}},
      {{{"by_count", 1}}, {{"10", 3}, {"9", 2}, {"-3", 2}, {"7", 1}}},
      {{{"by_count", 1}, {"ascending", 1}}, {{"7", 1}, {"-3", 2}, {"9", 2}, {"10", 3}}},
      {{{"class_order", 2}}, {{"10", 3}, {"9", 2}}},
      {{{"max_classes", 1}}, {{"9", 2}}},
      {{{"values", {"5", "10", "10.0"}}}, {{"10", 3}, {"5", 0}}},
      {{{"regex", "^-?[01]?"}}, {{"1", 3}, {"-", 2}}}};
  for (const auto& [request, counts] : cases) {
    EXPECT_EQ(Classify(server, request), counts) << request;
  }
}

TEST(Classes, OfDatesTakeListsAndExpressions) {
  const TestServer server(
      Catalog({ValueDatabase("d", "date", {"2019.12.31", "2020.01.01", "2020.01.01 10:00:00"})}));
  // The listed date is read as a date, so "2020.1.1" finds "2020.01.01"; the record with a time on
  // the same day is not counted.
  EXPECT_THAT(Classify(server, {{"values", {"2020.1.1"}}}), ElementsAre(Pair("2020.01.01", 1)));
  EXPECT_THAT(Classify(server, {{"regex", "^\\d{4}"}}),
              ElementsAre(Pair("2020", 2), Pair("2019", 1)));
}

TEST(Classes, OfTextsMindCaseOnlyWhenAskedAndConvertCharacterSets) {
  const Json values = {"北京 east", {"Rome", "Rome"}, {"ROME", "北京 west"}};
  const TestServer server(Catalog({ValueDatabase("d", "string", values, "gb18030")}));
  // The class takes its spelling from the list. Its count is 2 because record 2 holds "Rome" twice
  // but counts once, and "ROME" in record 3 also matches.
  EXPECT_THAT(Classify(server, {{"values", {"rome", "北京 east"}}}),
              ElementsAre(Pair("北京 east", 1), Pair("rome", 2)));
  EXPECT_THAT(Classify(server, {{"regex", "R[a-z]"}, {"match_case", 1}}),
              ElementsAre(Pair("Ro", 1)));
  // The ideograph and its escape must both match in a column stored as GB18030.
  for (const char* regex : {"北.", "\\u5317."}) {
    EXPECT_THAT(Classify(server, {{"regex", regex}}), ElementsAre(Pair("北京", 2))) << regex;
  }
}

TEST(Classes, APassOfTheSortGroupsTheRecordsOnAnyNumberOfThreads) {
  Shops shops = MakeShops({900, 800, 700});
  std::erase_if(shops.goods, [](const Good& good) { return !good.day; });
  std::vector<Good> newest;
  std::map<int, int> counts;
  // Going through the goods from the latest day back, this keeps the first ten of each day but
  // counts them all, as the reply must do under "class_limit".
  for (const Good& good : Sorted(shops.goods, {By(&Good::day, -1)})) {
    if (++counts[*good.day] <= 10) newest.push_back(good);
  }
  for (const uint32_t threads : {0, 3}) {
    const TestServer server(shops.catalog, threads);
    const Json report = server.Search("goods", InEvery());
    const auto pass = [&](const Json& more) {
      return server.Must(Request("classify", report, With({{"column", "day"}}, more)));
    };
    const Json limited = pass({{"class_limit", 10}});
    EXPECT_EQ(limited["ordered"], newest.size());
    EXPECT_THAT(CountsOf(limited).front(), Pair("2020.01.29", counts[29]));
    EXPECT_EQ(HitsOf(server, report), HitsOf(newest));

    // With "class_order" the records run from the earliest day to the latest, unlike the pass
    // before.
    pass({{"sort", "-price"}, {"class_order", 100}});
    EXPECT_EQ(HitsOf(server, report),
              HitsOf(Sorted(shops.goods, {By(&Good::day, 1), By(&Good::price, -1)})));

    // The two classes kept are the latest two days, with their full counts, while "top" leaves
    // three rows of keys.
    const Json cut = pass({{"sort", "price"}, {"max_classes", 2}, {"top", 3}, {"vector", 1}});
    EXPECT_THAT(CountsOf(cut),
                ElementsAre(Pair("2020.01.29", counts[29]), Pair("2020.01.28", counts[28])));
    EXPECT_THAT(KeyRows(server, report), testing::SizeIs(3));
  }
}

TEST(Classes, AreNumberedAsTheyAreMet) {
  const TestServer server(Catalog({ValueDatabase("d", "string", {"b", "a", "b"})}));
  const tagYKS_ClassDBRec request{.user = server.user_id(),
                                  .result = server.Search("goods")["result"],
                                  .column = "v",
                                  .specification = "a\r\nb\r\nc",
                                  .ascending = 1};
  const kvo::Report report(YKF_ClassRetrievalResult(&request, nullptr));
  ASSERT_TRUE(report && report->class_count == 3);
  // Classes stand in ascending order, but their numbers tell when each was met: "b" is in the
  // first record and gets 1, "a" follows with 2, and "c" occurs in no record and keeps 0.
  EXPECT_EQ(report->classes[0].number, 2u);
  EXPECT_EQ(report->classes[1].number, 1u);
  EXPECT_EQ(report->classes[2].number, 0u);
}

TEST(Classes, ColumnsMustBeReadableAndAgree) {
  const TestServer server(Catalog(
      {ValueDatabase("int", "int32", {1}), ValueDatabase("real", "double", {1}),
       ValueDatabase("string", "string", {"a"}), ValueDatabase("text", "text", {"a"}),
       ValueDatabase("big", "string", {"a"}, "big5"), ValueDatabase("blob", "binary", {"a"}),
       Database("none", Columns({}), Json::array({Json::object()}))}));
  const auto classify = [&](const std::vector<std::string>& databases, const Json& more) {
    // The search runs as the same user as the classification, "ann" unless the case names another.
    const Json report =
        server.Search("goods", {{"databases", databases}, {"user", more.value("user", "ann")}});
    return server.Call(Request("classify", report, With({{"column", "v"}}, more)));
  };
  const Json plain = Json::object();
  const std::tuple<std::vector<std::string>, Json, int> cases[] = {
      {{"int"}, {{"user", "bob"}}, 18524},   {{"blob"}, plain, 18558},
      {{"string", "big"}, plain, 18559},     {{"none"}, plain, 18560},
      {{"int", "string"}, plain, 18560},     {{"int", "real"}, plain, 18561},
      {{"int"}, {{"values", {"x"}}}, 18030}, {{"int"}, {{"regex", "a\nb"}}, 18566},
      {{"int"}, {{"regex", "(a"}}, 18567},   {{"int"}, {{"sort", "v,v"}}, 18535}};
  for (const auto& [databases, more, code] : cases) {
    EXPECT_EQ(ErrorOf(classify(databases, more)), code) << databases[0] << more;
  }
  // A database without the column is passed over when others have it, and a string column can be
  // counted together with a text column.
  EXPECT_THAT(CountsOf(classify({"none", "string", "text"}, plain)), ElementsAre(Pair("a", 2)));
  // If no database has the column, "tolerate_missing" turns error 18560 into an empty list of
  // classes.
  EXPECT_THAT(CountsOf(classify({"none"}, {{"tolerate_missing", 1}})), IsEmpty());
}

}  // namespace

TEST(Classes, APassUnderASortLimitOrdersItsHeadAndKeepsTheRestAsStored) {
  const TestServer server(Catalog({Database("d", Columns({{"c", "int32"}, {"n", "int32"}}), R"([
      {"c": 2, "n": 5}, {"c": 1, "n": 3}, {"c": 2, "n": 8}, {"c": 1, "n": 1},
      {"c": 2, "n": 7}, {"c": 1, "n": 2}, {"c": 2, "n": 6}, {"c": 1, "n": 4}])"_json)}));
  const Json report = server.Search("goods");
  const IdList stored = server.FetchIds(report);
  const auto pass = [&](const Json& more) {
    // Both passes act on one result, so the stored order is brought back before each.
    server.Must(Request("sort", report, {{"sort", ""}}));
    const Json reply = server.Must(Request(
        "classify", report, With({{"column", "c"}, {"class_order", 2}, {"sort_limit", 3}}, more)));
    EXPECT_THAT(CountsOf(reply), ElementsAre(Pair("2", 4), Pair("1", 4)));
    return server.FetchIds(report);
  };
  // Sorted by "n", class 1 begins with records 4, 6 and 2 (n = 1, 2, 3). They fill the limit of
  // three, and class 2 keeps its stored order.
  IdList head_then_stored = {4, 6, 2};
  std::copy_if(stored.begin(), stored.end(), std::back_inserter(head_then_stored),
               [](uint32_t id) { return id != 4 && id != 6 && id != 2; });
  EXPECT_EQ(pass({{"sort", "n"}}), head_then_stored);
  // Of each class only the newest two are kept, and those beyond the head follow it.
  EXPECT_THAT(pass({{"class_limit", 2}}), ElementsAre(8, 6, 7, 5));
}
