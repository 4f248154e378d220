// The forms in which a query's words are looked up: marked forms of capitalised words and of
// ideographs, and wildcards that join an ideograph into a pattern.
#include <gtest/gtest.h>

#include "support/test_server.h"

namespace {

struct Case {
  const char* query;
  IdList ids;
};

void ExpectIds(const TestServer& server, std::span<const Case> cases, const Json& extra = {}) {
  for (const auto& [query, ids] : cases) {
    const Json report = server.Search(query, extra.is_null() ? Json::object() : extra);
    ASSERT_EQ(ErrorOf(report), 0) << query << ": " << PromptOf(report);
    IdList found = server.FetchIds(report);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, ids) << query << " " << extra;
  }
}

Json Catalog(const Json& column, const Json& records) {
  Json body = column;
  body["name"] = "body";
  body["type"] = "text";
  return {
      {"databases",
       {{{"name", "d"}, {"default_column", "body"}, {"columns", {body}}, {"records", records}}}}};
}

// Every word is indexed plainly; "Bill" and "BILL" also in the first marked form, and under mode 4
// "BILL", with a capital after its first letter, in the second as well.
TEST(WordForms, CapitalisedWordsByTheColumnsMode) {
  const Json records = {{{"body", "Bill"}}, {{"body", "bill"}}, {{"body", "BILL"}}};
  const struct {
    int mode;
    IdList plain;   // "Bill"
    IdList marked;  // "Bill" when the request asks for marked forms
  } kModes[] = {
      {1, {1, 2, 3}, {1, 2, 3}},  // marked forms only by the lexical option
      {2, {1, 3}, {1, 3}},        // the first marked form
      {3, {1, 2, 3}, {1, 2, 3}},  // plain or first
      {4, {1, 2, 3}, {1, 3}},     // plain, or first on request, and the second
  };
  for (const auto& [mode, plain, marked] : kModes) {
    SCOPED_TRACE(mode);
    const TestServer server(Catalog({{"marked_forms", mode}}, records));
    const Case cases[] = {{"Bill", plain}, {"bill", {1, 2, 3}}};
    ExpectIds(server, cases);
    const Case asked[] = {{"Bill", marked}};
    ExpectIds(server, asked, {{"switches", {"marked_forms"}}});
    const Case by_option[] = {{"Bill", {1, 3}}, {"bill", {1, 2, 3}}};
    ExpectIds(server, by_option, {{"lexical_option", 1}});
  }
}

const Json kIdeographs = {
    {{"body", "汽车 开走"}},  // 1
    {{"body", "汽油 车"}},    // 2
    {{"body", "车 汽"}},      // 3
    {{"body", "小汽车"}},     // 4
    {{"body", "汽车 汽车"}},  // 5
};

// Each ideograph is an index word by itself, so a '%' that joins one into a pattern may stand for
// nothing, and a '?', which stands for one character of the same word, finds no word. A wildcard
// before the first of several ideographs makes a phrase whose first word may have other lengths.
TEST(WordForms, WildcardsJoinedToIdeographs) {
  const TestServer server(Catalog({{"join_ideographs", true}}, kIdeographs));
  const Case cases[] = {
      {"%汽车", {1, 4, 5}},
      {"%汽车开走", {1}},
      {"%汽车走", {}},
      {"%小汽车", {4}},
      {"汽车%", {1, 4, 5}},
      {"%汽", {1, 2, 3, 4, 5}},
      // A wildcard between two ideographs is a gap: both in one sentence, in this order.
      {"汽%车", {1, 2, 4, 5}},
      {"?汽车", {}},
      {"汽车?", {}},
      {"汽?", {}},
  };
  ExpectIds(server, cases);

  // A phrase counts each of its places once: two in record 5, one in each of the others.
  for (const char* query : {"%汽车", "汽车"}) {
    const Json report = server.Search(query);
    EXPECT_EQ(report.at("hits"), 3) << query;
    EXPECT_EQ(report.at("positions"), 4) << query;
  }
}

// Ideographs indexed in a marked form too are found by a pattern in every mode of the column.
TEST(WordForms, PatternsOfIdeographsWithMarkedForms) {
  for (const int mode : {1, 2, 3, 4}) {
    SCOPED_TRACE(mode);
    const TestServer server(
        Catalog({{"join_ideographs", true}, {"ideograph_variants", true}, {"marked_forms", mode}},
                kIdeographs));
    const Case cases[] = {{"汽%", {1, 2, 3, 4, 5}}, {"%汽车", {1, 4, 5}}, {"小%", {4}}};
    ExpectIds(server, cases);
    ExpectIds(server, cases, {{"switches", {"marked_forms"}}});
  }
}

}  // namespace
