#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "base/guards.h"
#include "support/test_server.h"

namespace {

using Scores = std::map<uint32_t, double>;

constexpr uint32_t kBody = 1;
constexpr uint32_t kTitle = 2;

Json CatalogOf(const Json& records, const Json& body_options = Json::object()) {
  Json body = {{"name", "body"}, {"type", "text"}};
  body.update(body_options);
  return {{"databases",
           {{{"name", "db"},
             {"default_column", "body"},
             {"columns", {body, {{"name", "title"}, {"type", "text"}}}},
             {"records", records}}}}};
}

Scores ScoresIn(const TestServer& server, const Json& report) {
  Scores scores;
  for (const Json& record : server.Fetch(report, {{"raw_weights", 1}, {"length", -1}})) {
    scores[record["id"]] = record["weight"];
  }
  return scores;
}

Scores ScoresOf(const TestServer& server, const std::string& query, Json options) {
  options["sort"] = "RELEVANCE";
  return ScoresIn(server, server.Search(query, options));
}

// What the kernel says that a column's score is divided by.
double LengthWeight(uint32_t record, uint32_t column = kBody) {
  tagYKS_DatabaseDict database{};
  YKF_GetDatabaseDict(0, "db", nullptr, &database);
  const kvo::DataHandle data(YKF_OpenDBData(database.id));
  const tagYKS_DATAWeight* pair = YKF_GetDBDataWeight(data.get(), record);
  while (pair->column != column) ++pair;
  return pair->weight;
}

Scores PerLength(Scores scores) {
  for (auto& [record, score] : scores) score /= LengthWeight(record);
  return scores;
}

struct Case {
  std::string query;
  Json options;
  Scores expected;
};

void ExpectScores(const TestServer& server, const std::vector<Case>& cases) {
  for (const Case& test : cases) {
    SCOPED_TRACE(test.query + " " + test.options.dump());
    Scores found = ScoresOf(server, test.query, test.options);
    EXPECT_EQ(found.size(), test.expected.size());
    for (const auto& [record, score] : test.expected) {
      EXPECT_NEAR(found[record], score, score * 1e-5) << "record " << record;
    }
  }
}

const double kLn2 = std::log(2.0);
const double kLn4 = std::log(4.0);
const Json kPlain = Json::object();

Json Vehicles() {
  return CatalogOf({{{"body", "red car"}, {"title", "plain"}},
                    {{"body", "red red red bus"}, {"title", "car"}},
                    {{"body", "blue car. red"}},
                    {{"body", "car wash\nred"}}});
}

TEST(Relevance, EachModeScoresAsWorkedOutByHand) {
  const TestServer server(Vehicles());
  const auto mode = [](int number) { return Json{{"ranking_mode", number}}; };
  ExpectScores(
      server,
      {{"red", kPlain, PerLength({{1, kLn2}, {2, kLn4}, {3, kLn2}, {4, kLn2}})},
       {"red/3 * bus", kPlain, PerLength({{2, 3 * kLn4 + kLn2}})},
       {"red car", kPlain, PerLength({{1, 2 * kLn2}})},
       {"red ADJ car", kPlain, PerLength({{1, 0.25 * 2 * kLn2}})},
       {"red ADJ car", {{"switches", {"sequential"}}}, PerLength({{1, 2 * kLn2}})},
       {"b%", kPlain, PerLength({{2, kLn2}, {3, kLn2}})},
       {"red * bus", {{"switches", {"hit_weighting"}}}, PerLength({{2, 4}})},
       // A term of the query weighs its own weight, however rare.
       {"bus + car", {{"term_rarity", 1}}, PerLength({{1, kLn2}, {2, kLn2}, {3, kLn2}, {4, kLn2}})},
       {"red/3 + car", mode(1), {{1, 4}, {2, 3}, {3, 4}, {4, 4}}},
       {"red car + bus + blue", mode(1), {{1, 2}, {2, 1}, {3, 1}}},
       {"red/3 + car", mode(2), {{1, 262146}, {2, 196611}, {3, 262146}, {4, 262146}}},
       {"red", mode(3),
        PerLength({{1, 1.5 * kLn2}, {2, 1.5 * kLn4}, {3, 1.375 * kLn2}, {4, kLn2}})},
       {"red/2", mode(4), {{1, 2 * 2.5}, {2, 2 * 7.5}, {3, 2 * 1.3}, {4, 2 * 1.2}}},
       {"car", mode(5), {{1, 1}, {3, 1}, {4, 1}}},
       {"red - bus",
        {{"position_power", 2}},
        PerLength({{1, std::pow(1.5, 4) * kLn2}, {3, std::pow(1.375, 4) * kLn2}, {4, kLn2}})}});
}

TEST(Relevance, OnlyTheOperandsThatMatchCount) {
  const TestServer server(Vehicles());
  // In record 3 "car" stands on the record, but its AND does not.
  ExpectScores(server, {{"(car * wash) + blue", {{"ranking_mode", 1}}, {{3, 1}, {4, 2}}},
                        {"red - (car * wash)", {{"ranking_mode", 1}}, {{1, 1}, {2, 1}, {3, 1}}}});
}

// A word of one position adds to a cluster only by recurring in it; none of these does, so each
// record is divided by C x C, C being the number of the text's words. The column's score is
// multiplied by its matched terms.
TEST(Relevance, CoverageDividesTextsWhoseWordsStandAlone) {
  const TestServer server(CatalogOf({{{"body", "red car"}},
                                     {{"body", "one. two. red old car"}},
                                     {{"body", "red. car"}},
                                     {{"body", "red"}}}));
  const double both = 2 * kLn2 * 2 / 4;
  const double one = kLn2 / 4;
  ExpectScores(
      server,
      {{"LIKE[red car]", {{"coverage", 1}}, PerLength({{1, both}, {2, both}, {3, both}, {4, one}})},
       // Every record's hits earn 4 points or more: 1.5, squared once.
       {"LIKE[red car]",
        {{"coverage", 1}, {"position_power", 1}},
        PerLength({{1, both * 2.25}, {2, both * 2.25}, {3, both * 2.25}, {4, one * 2.25}})},
       {"LIKE(red car bus, 2)",
        {{"coverage", 1}, {"ranking_mode", 1}},
        {{1, 2.0 / 9}, {2, 2.0 / 9}, {3, 2.0 / 9}}}});
}

TEST(Relevance, HitsInsideLongerOnesAndStrayCharactersCountLess) {
  const TestServer server(CatalogOf(
      {{{"body", "red car car"}}, {{"body", "猫 x 猫 x 猫狗 x 狗"}}, {{"body", "猫 x 狗"}}}));
  ExpectScores(server, {{"red car + car", kPlain, PerLength({{1, 2 * kLn2 + kLn2}})},
                        // Each stray character takes a hit from its count, down to none.
                        {"猫 * 狗", kPlain, PerLength({{2, 2 * kLn2}, {3, 0}})}});
}

TEST(Relevance, ColumnsAddUpUnlessTheirWeightsRankThem) {
  const TestServer server(Vehicles());
  const std::string query = "title/5 = car + body/2 = red";
  const double title = 5 * kLn2 / LengthWeight(2, kTitle);
  Scores expected = PerLength({{1, 2 * kLn2}, {2, 2 * kLn4}, {3, 2 * kLn2}, {4, 2 * kLn2}});
  expected[2] += title;
  ExpectScores(server, {{query, kPlain, expected}});
  // Ranked by their weights, the columns come first. The title does; the body, having the lowest
  // weight, is not ranked and counts only where no title word is found.
  Scores ranked = PerLength({{1, 2 * kLn2}, {3, 2 * kLn2}, {4, 2 * kLn2}});
  ranked[2] = 4 + 5 * kLn2 / LengthWeight(2, kTitle);
  ExpectScores(server, {{query, {{"switches", {"column_weights"}}}, ranked}});
}

// Records for the cases below, each of its own words but for "red" and "car".
Json Clusters() {
  return CatalogOf({{{"body", "red car"}},
                    {{"body", "a x b"}},
                    {{"body", "猫 x 狗"}},
                    {{"body", "apple pear"}, {"title", "apple"}},
                    {{"body", "red red red"}},
                    {{"body", "oak elm fir ash"}},
                    {{"body", "oak elm fir ash oak elm fir ash oak elm"}},
                    {{"body", "ox yak ox"}},
                    {{"body", "bus"}, {"title", "car"}}});
}

// What close words add, and what a word's hits, weight and column come to. In a column of several
// query rows, a cluster weighs the lengths of its words of two positions or more, and 1 for a
// shorter word that recurs in it; its repeats are the fewest recurrences of its recurring words,
// 0 without any. A column of one query row takes that row's first hit length and hit count. With
// coverage a text column's score is multiplied by its matched terms.
TEST(Relevance, ClustersLoneRowsAndSingleUnitsScoreAsWorkedOutByHand) {
  const TestServer server(Clusters());
  const double kLn3 = std::log(3.0);
  const double kLn12 = std::log(12.0);
  const double length7 = LengthWeight(7);
  const Json coverage = {{"coverage", 1}};
  const Json terms_coverage = {{"ranking_mode", 1}, {"coverage", 1}};
  ExpectScores(
      server,
      {// "red" and "car" are single positions that occur once: no cluster weight, so the score
       // (2 ln 2, times 2 matched terms) is divided by C x C = 4.
       {"LIKE[red car]", coverage, PerLength({{1, 4 * kLn2 / 4}, {5, kLn4 / 4}})},
       // No cluster weight: position_power only squares the position factor 1.5.
       {"red + car", {{"position_power", 1}}, PerLength({{1, 2 * kLn2 * 2.25}, {5, kLn4 * 2.25}})},
       // Both single characters stand alone and lose their only hit.
       {"a * b", kPlain, {{2, 0}}},
       {"a * b", {{"ranking_mode", 2}}, {{2, 2 << 16}}},
       {"猫 * 狗", kPlain, {{3, 0}}},
       {"猫 * 狗", {{"ranking_mode", 2}}, {{3, 2 << 16}}},
       // A plain term weighs its own weight, however rare it is.
       {"pear + kiwi", {{"term_rarity", 1}}, PerLength({{4, kLn2}})},
       // "red" is the body's only query row, "car" the title's: cluster weight 1, repeats the
       // row's hits; no LIKE text, so the score grows by a tenth for each repeat and is multiplied
       // by the weight 1.
       {"title/1 = car + body/1 = red",
        coverage,
        {{1, kLn2 / LengthWeight(1) + 0.1},
         {5, kLn4 / LengthWeight(5) + 0.3},
         {9, kLn2 / LengthWeight(9, kTitle) + 0.1}}},
       // Two phrases of two positions: weight 4; record 6 repeats neither (0), record 7 the first
       // twice and the second once (1). Mode 1 sums their words: 4.
       {"oak elm + fir ash", terms_coverage, {{6, 4 * 4}, {7, (4 + 0.1) * 4}}},
       // The same in mode 0: each phrase weighs its 2 words, and 2 terms matched; then the weight 4
       // and the cube of the 2 matched terms.
       {"oak elm + fir ash",
        coverage,
        {{6, 8 * kLn2 / LengthWeight(6) * 4 * 8}, {7, (4 * kLn12 / length7 + 0.1) * 4 * 8}}},
       // "ox" recurs (1), "yak" does not (0): weight 1, repeats 1.
       {"ox + yak", terms_coverage, {{8, (2 + 0.1) * 1}}},
       // Each of "oak" and "elm" recurs in record 7: weight 2 = C, repeats 2, and no gap at the
       // start of the text: (0 ties + 22) x (ln 3 + 1), times the cube of the 2 matched words.
       // In record 6 neither recurs: divided by C x C.
       {"LIKE[oak elm]",
        {{"coverage", 1}, {"position_power", 1}},
        {{6, 2 * kLn2 * 2.25 * 2 / LengthWeight(6) / 4},
         {7, 2 * kLn4 * 2.25 * 2 / length7 * 22 * (kLn3 + 1) * 8}}},
       // The positional operator, though on no record, leaves the body's terms not all counting:
       // every word adds its length to a cluster, here 1 + 1 with 1 repeat, the fewest hits of a
       // word. Without a LIKE text, (2 + 0.1) x 2. Alone in its cluster, "red" adds nothing.
       {"red + car + (oak ADJ ash)", terms_coverage, {{1, (2 + 0.1) * 2}, {5, 1}}},
       // Where not all terms count, a single unit inside a positional operator that touches no
       // other word loses that hit too: neither "a" nor "b" is left with one.
       {"a AND/3 b", kPlain, {{2, 0}}}});
}

Json RandomRecords() {
  const std::vector<std::string> words = {"a", "bb", "cc", "dd", "中", "国", ".", "\n"};
  std::mt19937 random(7);
  Json records = Json::array();
  for (int i = 0; i < 700; ++i) {
    std::string text = "zz";
    for (size_t n = random() % 14; n > 0; --n) text += " " + words[random() % words.size()];
    records.push_back({{"body", text}});
  }
  return records;
}

// The best few are chosen with shortcuts, and weights may be finished long after the search.
TEST(Relevance, ScoresDoNotDependOnHowTheResultIsKept) {
  for (const bool weight_bytes : {true, false}) {
    const TestServer server(CatalogOf(RandomRecords(), {{"weight_bytes", weight_bytes}}));
    for (const char* query : {"bb", "a", "bb * cc", "a + bb + 中", "bb cc", "中国 + 国", "bb - cc",
                              "bb AND/SEN dd", "?? ^ a", "LIKE(中国 bb, 2)"}) {
      for (const int mode : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(std::string(query) + " in mode " + std::to_string(mode));
        const Json options = {{"sort", "RELEVANCE"}, {"ranking_mode", mode}, {"term_rarity", 1}};
        const Json all = server.Search(query, options);
        const Scores scores = ScoresIn(server, all);

        Json without_hits = options;
        without_hits["rank_sign"] = -1;
        EXPECT_EQ(ScoresIn(server, server.Search(query, without_hits)), scores);

        if (std::string_view(query).starts_with("LIKE")) continue;  // it tightens as it goes
        IdList order = server.FetchIds(all);
        order.resize(10);
        Json best_ten = options;
        best_ten["top"] = 10;
        const Json best = server.Search(query, best_ten);
        EXPECT_EQ(best["hits"], all["hits"]);
        EXPECT_EQ(server.FetchIds(best), order);
        EXPECT_THAT(ScoresIn(server, best), testing::IsSubsetOf(scores));
      }
    }
  }
}

// Behind its column's name a query's words are no longer the top node, and their records go the
// whole way: ids, count and weights must be those of the query alone. Answers its scores.
Scores ExpectSameBehindColumn(const TestServer& server, const std::string& query, Json options) {
  options["sort"] = "RELEVANCE";
  const Json alone = server.Search(query, options);
  const Json behind = server.Search("body = (" + query + ")", options);
  EXPECT_EQ(alone["hits"], behind["hits"]);
  EXPECT_EQ(server.FetchIds(alone), server.FetchIds(behind));
  const Scores scores = ScoresIn(server, alone);
  EXPECT_EQ(scores, ScoresIn(server, behind));
  return scores;
}

// A lone word, or an OR or AND of words, is scored straight from the postings.
TEST(Relevance, WordsScoreFromTheirPostingsAsTheWholeWayScoresThem) {
  const std::vector<Json> settings = {Json::object(),
                                      {{"term_rarity", 1}},
                                      {{"switches", {"hit_weighting"}}},
                                      {{"ranking_mode", 6}, {"term_rarity", 1}}};
  for (const bool weight_bytes : {true, false}) {
    const TestServer server(CatalogOf(RandomRecords(), {{"weight_bytes", weight_bytes}}));
    for (const std::string query : {"bb", "a", "中", "zz", "bb + cc", "dd/3 + bb + cc", "bb + 中",
                                    "bb * cc", "dd/3 * bb * zz"}) {
      for (const Json& setting : settings) {
        for (const Json& extent : {Json{{"rank_sign", -1}}, Json{{"top", 10}}}) {
          Json options = setting;
          options.update(extent);
          SCOPED_TRACE(query + " " + options.dump() + (weight_bytes ? " with" : " without") +
                       " weight bytes");
          EXPECT_FALSE(ExpectSameBehindColumn(server, query, options).empty());
        }
      }
    }
  }
}

// A lone word's postings are read a block at a time where its records need nothing but their
// scores. Enough records for many windows of postings, deleted ones among them, and a word so
// frequent in two records that its count must be taken from its places.
Json ManyRecords() {
  const std::vector<std::string> words = {"a", "bb", "cc", "dd"};
  std::mt19937 random(11);
  Json records = Json::array();
  for (int i = 1; i <= 20000; ++i) {
    std::string text = random() % 9 == 0 ? "cc" : "zz";
    for (size_t n = random() % 9; n > 0; --n) text += " " + words[random() % words.size()];
    const bool is_crowded = i == 4321 || i == 17000;
    for (int n = is_crowded ? 300 : 0; n > 0; --n) text += " bb zz";
    Json record = {{"body", text}};
    if (random() % 5 == 0 && !is_crowded) record["$state"] = "deleted";
    records.push_back(record);
  }
  return records;
}

TEST(Relevance, ALoneWordReadBlockByBlockScoresAsTheWholeWay) {
  for (const bool weight_bytes : {true, false}) {
    const TestServer server(CatalogOf(ManyRecords(), {{"weight_bytes", weight_bytes}}));
    for (const std::string query : {"zz", "bb", "dd"}) {
      for (const Json& setting : {Json::object(), Json{{"switches", {"hit_weighting"}}}}) {
        for (const Json& extent : {Json{{"top", 10}}, Json{{"rank_sign", -1}}}) {
          Json options = setting;
          options.update(extent);
          SCOPED_TRACE(query + " " + options.dump() + (weight_bytes ? " with" : " without") +
                       " weight bytes");
          EXPECT_FALSE(ExpectSameBehindColumn(server, query, options).empty());
        }
      }
    }
  }
}

}  // namespace
