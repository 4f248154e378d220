// Operators at the edges that the random reference seldom reaches: operands that run out, excluded
// operands of which some need a check, and hits whose rows outlive their nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "node/texts_catalog.h"

namespace {

struct Case {
  const char* query;
  IdList ids;
};

void ExpectIds(const TestServer& server, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Json report = server.Search(c.query);
    ASSERT_EQ(ErrorOf(report), 0) << c.query << ": " << PromptOf(report);
    IdList ids = server.FetchIds(report);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.ids) << c.query;
  }
}

// The points of a record's hits in its body, without the trailer.
Json Points(const TestServer& server, const Json& report, uint32_t id) {
  for (const Json& record : server.Fetch(report, {{"trace", 1}, {"columns", "body"}})) {
    if (record.at("id") != id) continue;
    Json points = record.at("columns").at(0).at("points");
    points.erase(points.size() - 1);
    return points;
  }
  return nullptr;
}

// An operator whose operands have all run out has simply come to its end; the search goes on.
TEST(Operators, EndWithoutErrorWhenNoOperandHasARecordLeft) {
  // "nu" stands only below every record of the others, which run out before it is reached.
  const TestServer server(TextsCatalog({"nu", "nu ra", "ka ke", "ka", "ke ka mo"}));
  ExpectIds(server, {
                        {"nu AND (ka OR ke)", {}},
                        {"nu AND (ka XOR mo)", {}},
                        {"nu AND LIKE(ka ke mo, 2)", {}},
                        {"nu AND (ka - ra)", {}},
                        {"nu OR (ka XOR mo)", {1, 2, 3, 4}},
                        {"nu OR LIKE(ka ke mo, 2)", {1, 2, 3, 5}},
                        {"(ka OR ke) - nu", {3, 4, 5}},
                        {"ra - (ka OR ke)", {2}},
                        {"(ka XOR mo) XOR nu", {1, 2, 3, 4}},
                    });
}

// An excluded operand that stands on the record excludes it, whatever the checks of the other
// excluded operands say.
TEST(Operators, ExcludeARecordThatAnyExcludedOperandHolds) {
  const TestServer server(TextsCatalog({
      "ka ke\nku",  // ke, and ku outside the title
      "ka ko\nku",  // ku outside the title only
      "ka ku ko",   // ku in the title
      "ka mo",      // none of them
      "ka\nke ku",  // ke and ku outside the title
  }));
  ExpectIds(server, {
                        {"ka - ke - ku/TIT", {2, 4}},
                        {"ka - ku/TIT - ke", {2, 4}},
                        {"ka - ku/TIT - ke/TIT", {2, 4, 5}},
                        {"ka - (ke OR ku/TIT)", {2, 4}},
                        {"ka NOT ke NOT ku/TIT NOT mo", {2}},
                        {"ka NOT/SEN ke NOT/SEN ku/TIT", {2, 4, 5}},
                    });
}

// The rows of an operand that has run out stay with the hits that name them, also when the query
// has more rows than 16 bits can number.
TEST(Operators, HitsKeepTheirOwnRows) {
  const TestServer server(TextsCatalog({"ka mo", "ka mo", "ka mo", "mo ke"}));
  const Json found = server.Search("(ke OR ka) AND mo", {{"sort", "RELEVANCE"}});
  ASSERT_EQ(ErrorOf(found), 0) << PromptOf(found);
  EXPECT_EQ(Points(server, found, 4), "[[0, 0, 0, 2]]"_json);
  for (const uint32_t id : {1u, 2u, 3u})
    EXPECT_EQ(Points(server, found, id), "[[0, 0, 0, 2]]"_json);

  // Each word of the expansion has a row, and the word behind them the row after.
  constexpr int kRecords = 7, kWordsEach = 10000;
  std::vector<std::string> texts = {"ka zq w7", "zq ka"};
  for (int record = 0; record < kRecords; ++record) {
    std::string& text = texts.emplace_back();
    for (int i = 0; i < kWordsEach; ++i)
      text += "w" + std::to_string(record * kWordsEach + i) + " ";
  }
  const TestServer wide(TextsCatalog(texts));
  const Json report = wide.Search("w% OR zq", {{"sort", "RELEVANCE"}});
  ASSERT_EQ(ErrorOf(report), 0) << PromptOf(report);
  EXPECT_EQ(Points(wide, report, 2), "[[0, 0, 0, 1]]"_json);
  EXPECT_EQ(Points(wide, report, 1), "[[0, 0, 1, 2]]"_json);
  EXPECT_EQ(Points(wide, report, 9), "[[0, 0, 0, 10000]]"_json);
}

}  // namespace

namespace {

// A record that every record's operand holds is held twice where another operand stands on it,
// however the XOR is bracketed and whether it asks for a shared sentence. A FREC counts the
// occurrences of a phrase, not of its words.
TEST(Operators, CountEveryHolderOfARecord) {
  for (const int positions : {1, 7}) {
    const TestServer server(
        TextsCatalog({"ka ke ka ke. mo", "ka ke. ke ka", "mo nu", "ke ka"}, positions));
    ExpectIds(server, {
                          {"ka XOR %", {3}},
                          {"ka XOR % XOR %", {}},
                          {"(ka XOR %) XOR %", {}},
                          {"ka XOR/SEN %", {3}},
                          {"mo XOR (% NOT ka)", {1}},
                          {"\"ka ke\"/FREC>1", {1}},
                          {"\"ka ke\"/FREC=1", {2}},
                          {"\"ke ka\"/FREC<2", {1, 2, 4}},
                      });
  }
}

// Where the operands of PRE stand in order in a sentence, all their hits in it are shown; over
// the whole text, those from the first row on.
TEST(Operators, ShowTheHitsOfPreInTheUnitsWhereItHolds) {
  const std::string text = "ka ke ka. ke ka";
  const TestServer by_sentence(TextsCatalog({text}, 7));
  EXPECT_EQ(Points(by_sentence, by_sentence.Search("ke PRE/SEN ka"), 1),
            "[[0, 0, 0, 3], [0, 1, 0, 2]]"_json);
  const TestServer by_text(TextsCatalog({text}, 1));
  EXPECT_EQ(Points(by_text, by_text.Search("ke PRE/SEN ka"), 1), "[[0, 0, 1, 4]]"_json);
}

}  // namespace

namespace {

// A restriction that the index cannot serve fails the search before a wildcard is looked up, so
// also where the wildcard names no word of the index.
TEST(Operators, RefuseAnUnservableRestrictionOnAWildcardThatNamesNothing) {
  constexpr int kNoPositionUnit = 18028;
  const TestServer server(TextsCatalog({"ka ke. mo\nnu"}, 5));  // segments, no sentences
  for (const char* query :
       {"zz/SEN=1", "r%/SEN=1", "k%/SEN=1", "ka AND/SEN=1 r%", "\"r% ka\"/SEN=1"}) {
    EXPECT_EQ(ErrorOf(server.Search(query)), kNoPositionUnit) << query;
  }
  ExpectIds(server, {{"r%/SEN=0", {}}, {"k%/SEN=0", {1}}, {"r%/SEG=1", {}}});
}

// Words at least so far apart must stand in one row. The first partner that a word finds may lead
// nowhere: in record 1 "kb" at 3 leaves no room for "kc", and "kc" at 4 must be tried instead.
TEST(Operators, FindARowOfWordsFarApartByTryingEachPartner) {
  const TestServer server(TextsCatalog({
      "ka x x kb kc x x kb",  // 1
      "ka x x kb kc",         // 2
      "ka x x kc x x kb",     // 3
      "kb x x ka x x kc",     // 4
      "ka kb kc",             // 5
  }));
  ExpectIds(server, {{"ka AND/2L kb AND/2L kc", {1, 3, 4}}, {"ka AND/2L kb", {1, 2, 3, 4}}});
}

}  // namespace
