/*
 * Compares the figures that searches return for statistics expressions, over the whole result and
 * for single entries of the database list. The first test works out its expected values from the
 * generated goods, the others write them by hand. Comparisons are exact, so even the order in
 * which a sum is added matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "shop.h"

namespace {

using testing::ElementsAre;
using Values = std::vector<double>;

constexpr char kFigures[] =
    "COUNT(*), SUM(amount), MIN(large), SUM(price), AVG(single), -MAX(exact), SUM(AMOUNT) * 2";

// Returns the figures in the order of kFigures, so the two must change together. The selection
// needs at least one amount and one price, because both sets are dereferenced.
Values FiguresOf(const std::vector<Good>& goods, const std::set<int>& shops) {
  double count = 0;
  std::multiset<double> amounts, prices;
  for (const Good& good : goods) {
    if (!shops.contains(good.shop)) continue;
    ++count;
    if (good.amount) amounts.insert(*good.amount);
    if (good.price) prices.insert(*good.price);
  }
  // Rounding depends on the order of adding, so the sorted sets fix it: smallest first. They are
  // multisets because equal values must be added as often as they occur.
  const double amount = std::accumulate(amounts.begin(), amounts.end(), 0.0);
  const double price = std::accumulate(prices.begin(), prices.end(), 0.0);
  return {count,
          amount,
          *amounts.begin() * 1e12,
          price,
          price / static_cast<double>(prices.size()),
          -*prices.rbegin(),
          amount * 2};
}

TEST(Statistics, EqualADirectCountForTheWholeAndForEachEntry) {
  Shops shops = MakeShops({1500, 30, 700});
  // The view holds shops 0 and 1, so with shop2 the search covers the three shops.
  shops.catalog["views"][0]["members"] = {"shop0", "shop1"};
  for (const uint32_t threads : {0, 3}) {
    const TestServer server(shops.catalog, threads);
    for (const std::string query : {"%", "red", "red + green"}) {
      const std::vector<Good> goods = query == "%" ? shops.goods : RedOnes(shops.goods);
      // The figures are expected over the full set of hits, although "top" is 5.
      const Json report = server.Search(query, {{"databases", {"every", "shop2"}},
                                                {"statistics", kFigures},
                                                {"sort", "day"},
                                                {"top", 5}});
      EXPECT_EQ(report["values"].get<Values>(), FiguresOf(goods, {0, 1, 2})) << query;
      EXPECT_EQ(report["entries"][0]["values"].get<Values>(), FiguresOf(goods, {0, 1}));
      EXPECT_EQ(report["entries"][1]["values"].get<Values>(), FiguresOf(goods, {2}));
    }
  }
}

TEST(Statistics, ColumnsWithoutValuesCountForNothing) {
  // The string "5" and the record without columns raise COUNT(*) to 2 + 1 + 1 = 4, but neither
  // adds to the sum nor pulls the minimum down to 0.
  const TestServer server(
      Catalog({ValueDatabase("some", "float", {0.1, 0.7}), ValueDatabase("text", "string", {"5"}),
               Database("none", Columns({}), Json::array({Json::object()}))}));
  const Json figures = {{"databases", {"text", "some", "none"}},
                        {"statistics", "MIN(v), -MAX(v), SUM(v), COUNT(*)"}};
  const Json report = server.Search("goods", figures);
  EXPECT_THAT(report["values"].get<Values>(), ElementsAre(0.1, -0.7, 0.1 + 0.7, 4));
  EXPECT_THAT(report["entries"][2]["values"].get<Values>(), ElementsAre(0, 0, 0, 1));
  EXPECT_THAT(server.Search("nothing", figures)["values"].get<Values>(), ElementsAre(0, 0, 0, 0));
}

// A figure would tell of the column's values, so the statistics are refused.
TEST(Statistics, AColumnThatTheUserMayNotReadIsRefused) {
  const Json records = {{{"v", 20}, {"w", 2}}, {{"v", 30}, {"w", 1}}, {{"v", 10}, {"w", 3}}};
  const TestServer server(
      Catalog({Database("d", Columns({{"v", "int32"}, {"w", "int32"}}), records)}, {"body", "w"}));
  for (const std::string source : {"d", "every"}) {
    const Json bob = {{"user", "bob"}, {"databases", {source}}};
    // In the second expression one unreadable column is enough for refusal, though w alone is
    // allowed.
    for (const char* refused : {"SUM(v)", "COUNT(*), MAX(w) - AVG(v)"}) {
      EXPECT_EQ(ErrorOf(server.Search("goods", With(bob, {{"statistics", refused}}))), 18524)
          << source << " " << refused;
    }
    const Json report = server.Search("goods", With(bob, {{"statistics", "SUM(w), COUNT(*)"}}));
    EXPECT_THAT(report["values"].get<Values>(), ElementsAre(6, 3));
  }
}

TEST(Statistics, ArithmeticIsDefinedEverywhere) {
  const TestServer server(Catalog({ValueDatabase("d", "double", {1e300})}));
  // Dividing by zero gives 0. The operands of % lose their fractions, so 7.9 % 3.9 is 7 % 3 = 1,
  // and 0.5 becomes a zero divisor. The left one wraps to 32 unsigned bits: -1 becomes 4294967295,
  // which leaves 5, and 4294967298 becomes 2. An infinite product counts as 0 there.
  const std::pair<const char*, double> cases[] = {{"-(1 + 2) * 4 - 6 / 4", -13.5},
                                                  {"1 / (SUM(v) - MAX(v))", 0},
                                                  {"7.9 % 3.9", 1},
                                                  {"7 % -4", 3},
                                                  {"7 % 0.5", 0},
                                                  {"-1 % 10", 5},
                                                  {"4294967298 % 5", 2},
                                                  {"7 % SUM(v)", 7},
                                                  {"SUM(v) * SUM(v) % 7", 0}};
  for (const auto& [expression, value] : cases) {
    EXPECT_THAT(server.Search("goods", {{"statistics", expression}})["values"].get<Values>(),
                ElementsAre(value))
        << expression;
  }
}

}  // namespace
