// Variants that a dictionary or a width gives to a whole operand, and dictionaries searched as
// databases of their own.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_server.h"

namespace {

struct Case {
  const char* database;
  const char* query;
  Json variants;
  IdList ids;
};

void ExpectIds(const TestServer& server, std::span<const Case> cases) {
  for (const auto& [database, query, variants, ids] : cases) {
    const Json extra = {{"databases", {database}}, {"variants", variants}};
    const Json report = server.Search(query, extra);
    ASSERT_EQ(ErrorOf(report), 0) << database << " " << query << ": " << PromptOf(report);
    IdList found = server.FetchIds(report);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, ids) << database << " " << query << " " << variants;
  }
}

Json Catalog() {
  const Json records = {
      {{"body", "red car"}, {"name", "car"}},            // 1
      {{"body", "fire engine"}, {"name", "ｃａｒ"}},     // 2
      {{"body", "red fire"}, {"name", "carpet"}},        // 3
      {{"body", "red. car"}, {"name", "ｃａｒｐｅｔ"}},  // 4
      {{"body", "fire. engine"}, {"name", "cab"}},       // 5
      {{"body", "x"}, {"name", "ｃａ"}},                 // 6
      {{"body", "y"}, {"name", "ｃｒ"}},                 // 7
      {{"body", "z"}, {"name", "ｃａｂ"}},               // 8
  };
  return {{"config", {{"synonyms", "sy"}, {"thesaurus", "th"}, {"antonyms", "an"}}},
          {"databases",
           {{{"name", "d"},
             {"default_column", "body"},
             {"columns",
              {{{"name", "body"}, {"type", "text"}}, {{"name", "name"}, {"type", "string"}}}},
             {"records", records}},
            {{"name", "sy"},
             {"kind", "synonyms"},
             {"records", {{{"words", {"red car", "fire engine"}}}, {{"words", {"car", "auto"}}}}}},
            {{"name", "th"},
             {"kind", "thesaurus"},
             {"records", {{{"word", "car"}, {"BT", {"vehicle"}}}, {{"word", "taxi"}}}}},
            {{"name", "an"},
             {"kind", "antonyms"},
             {"records", {{{"words", {"hot"}}, {"opposite", {"cold"}}}}}}}}};
}

const Json kNone = Json::array();
const Json kSynonyms = {"synonyms"};
const Json kWidth = {"width"};

// A LIKE whose whole text has a synonym becomes a LIKE of each, and each applies the modifiers by
// itself: "red fire" holds one word of each and is none of them.
TEST(DictionarySearch, LikeOfEachSynonymOfTheWholeText) {
  const TestServer server(Catalog());
  const Case cases[] = {
      {"d", "LIKE(red car, 2)", kNone, {1, 4}},
      {"d", "LIKE(red car, 2)", kSynonyms, {1, 2, 4, 5}},
      {"d", "LIKE(red car, 2)/SEN", kSynonyms, {1, 2}},
      {"d", "LIKE(red car)", kSynonyms, {1, 2, 4, 5}},
  };
  ExpectIds(server, cases);
}

// A prefix of whole values takes the variants of its text as whole values. A pattern that asks for
// characters after its text has no such variants: "ｃａ" is two characters, not three.
TEST(DictionarySearch, PatternOfAStringColumnWithTheOtherWidth) {
  const TestServer server(Catalog());
  const Case cases[] = {
      {"d", "name = car%", kNone, {1, 3}},       {"d", "name = car%", kWidth, {1, 2, 3}},
      {"d", "name = ｃａｒ%", kNone, {2, 4}},    {"d", "name = ｃａｒ%", kWidth, {1, 2, 4}},
      {"d", "name = cab%", kWidth, {5, 8}},      {"d", "name = ｃａｂ%", kWidth, {5, 8}},
      {"d", "name = ca?", kWidth, {1, 5}},       {"d", "name = c?r", kWidth, {1}},
      {"d", "name = ca%", kWidth, {1, 3, 5, 6}},
  };
  ExpectIds(server, cases);
}

// A query that names no column searches a dictionary by the words that it looks up, not by those
// that it relates to them.
TEST(DictionarySearch, DictionariesByTheirLookedUpWords) {
  const TestServer server(Catalog());
  const Case cases[] = {
      {"sy", "auto", kNone, {2}}, {"sy", "fire engine", kNone, {1}}, {"th", "car", kNone, {1}},
      {"th", "taxi", kNone, {2}}, {"th", "vehicle", kNone, {}},      {"an", "hot", kNone, {1}},
  };
  ExpectIds(server, cases);
}

}  // namespace
