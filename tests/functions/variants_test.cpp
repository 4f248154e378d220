// What a term stands for beside itself: its other width, its other script, and the words that a
// dictionary relates to it, as many as the request allows and weighted as it asks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "support/test_server.h"

namespace {

struct Case {
  const char* query;
  Json variants;
  IdList ids;
};

// Half- and full-width letters, simplified and traditional ideographs, and each pair of them.
Json Records() {
  return {
      {{"body", "汽车 开走"}},                              // 1: simplified
      {{"body", "汽車 開走"}},                              // 2: traditional
      {{"body", "car 汽车"}},                               // 3
      {{"body", "ｃａｒ 汽车"}},   {{"body", "car 汽車"}},  // 5
      {{"body", "ｃａｒ 汽車"}},   {{"body", "red car"}},   // 7
      {{"body", "ＲＥＤ ＣＡＲ"}}, {{"body", "auto"}},      // 9
      {{"body", "motor"}},
  };
}

Json CatalogIn(const char* charset) {
  return {{"config", {{"synonyms", "sy"}}},
          {"databases",
           {{{"name", "d"},
             {"charset", charset},
             {"default_column", "body"},
             {"columns", {{{"name", "body"}, {"type", "text"}}}},
             {"records", Records()}},
            {{"name", "sy"},
             {"kind", "synonyms"},
             {"records", {{{"words", {"car", "auto", "motor", "ｃａｒ"}}}}}}}}};
}

void ExpectIds(const TestServer& server, std::span<const Case> cases, const Json& extra = {}) {
  for (const auto& [query, variants, ids] : cases) {
    Json request = extra.is_null() ? Json::object() : extra;
    request["variants"] = variants;
    try {
      EXPECT_EQ(server.Ids(query, request), ids) << query << " " << request;
    } catch (const std::exception& failure) {
      ADD_FAILURE() << query << " " << request << ": " << failure.what();
    }
  }
}

const Json kNone = Json::array();
const Json kWidth = {"width"};
const Json kScript = {"script"};
const Json kBoth = {"width", "script"};

// The same by hand in both character sets that know both scripts.
TEST(Variants, OfWidthAndScript) {
  for (const char* charset : {"utf-8", "gb18030"}) {
    SCOPED_TRACE(charset);
    const TestServer server(CatalogIn(charset));
    const Case cases[] = {
        {"car", kNone, {3, 5, 7}},
        {"car", kWidth, {3, 4, 5, 6, 7, 8}},
        {"ｃａｒ", kWidth, {3, 4, 5, 6, 7, 8}},
        {"ＣＡＲ", kNone, {4, 6, 8}},
        {"car", kScript, {3, 5, 7}},
        {"汽车", kNone, {1, 3, 4}},
        {"汽车", kWidth, {1, 3, 4}},
        {"汽车", kScript, {1, 2, 3, 4, 5, 6}},
        {"汽車", kScript, {1, 2, 3, 4, 5, 6}},
        {"開走", kScript, {1, 2}},
        {"car 汽车", kNone, {3}},
        {"car 汽车", kWidth, {3, 4}},
        {"car 汽车", kScript, {3, 5}},
        // Each variant changes one thing: the full-width traditional form is none of them.
        {"car 汽车", kBoth, {3, 4, 5}},
        {"red ADJ car", kWidth, {7, 8}},
        {"%车", kScript, {1, 2, 3, 4, 5, 6}},
        {"EXACT(car)", kWidth, {3, 4, 5, 6, 7, 8}},
    };
    ExpectIds(server, cases);
  }
}

// Variants are taken in their order (width, then the synonyms as the dictionary lists them) until
// the limit; 0 is no limit of the request's own.
TEST(Variants, StopAtTheLimit) {
  const TestServer server(CatalogIn("utf-8"));
  const Json synonyms = {"synonyms"};
  const Json width_and_synonyms = {"width", "synonyms"};
  const struct {
    uint32_t limit;
    Json variants;
    IdList ids;
  } cases[] = {
      {0, synonyms, {3, 4, 5, 6, 7, 8, 9, 10}},
      {1, synonyms, {3, 5, 7, 9}},
      {2, synonyms, {3, 5, 7, 9, 10}},
      {3, synonyms, {3, 4, 5, 6, 7, 8, 9, 10}},
      {1, width_and_synonyms, {3, 4, 5, 6, 7, 8}},
      {2, width_and_synonyms, {3, 4, 5, 6, 7, 8, 9}},
      {1000, width_and_synonyms, {3, 4, 5, 6, 7, 8, 9, 10}},
      {5000, width_and_synonyms, {3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const auto& [limit, variants, ids] : cases) {
    EXPECT_EQ(server.Ids("car", {{"variants", variants}, {"variant_limit", limit}}), ids)
        << limit << " " << variants;
  }
}

std::map<uint32_t, double> Scores(const TestServer& server, const std::string& query,
                                  uint32_t percent) {
  const Json report = server.Must({{"op", "search"},
                                   {"databases", {"d"}},
                                   {"query", query},
                                   {"sort", "RELEVANCE"},
                                   {"variants", {"width"}},
                                   {"variant_weight", percent}});
  std::map<uint32_t, double> scores;
  for (const Json& record : server.Fetch(report, {{"raw_weights", 1}})) {
    scores[record["id"]] = record["weight"];
  }
  return scores;
}

// "red car" and its full-width twin have the same length, so their scores compare as the weights
// of the term and of its variant.
TEST(Variants, WeighAsTheRequestAsks) {
  const TestServer server(CatalogIn("utf-8"));
  const struct {
    const char* query;
    uint32_t percent;
    double variant_share;
  } cases[] = {
      {"car/4", 0, 1.0},   {"car/4", 100, 1.0}, {"car/4", 50, 0.5},
      {"car/4", 200, 2.0}, {"car/4", 25, 0.25}, {"car/1", 50, 1.0},  // no less than a weight of 1
      {"car", 50, 1.0},  // an unweighted term leaves its variants unweighted
  };
  for (const auto& [query, percent, share] : cases) {
    const std::map<uint32_t, double> scores = Scores(server, query, percent);
    ASSERT_EQ(scores.size(), 6u) << query << " " << percent;
    EXPECT_NEAR(scores.at(8) / scores.at(7), share, 1e-6) << query << " " << percent;
  }
}

}  // namespace
