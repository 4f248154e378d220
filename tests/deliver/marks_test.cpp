// The points that come with fetched records, and retracing them.
#include <gmock/gmock.h>

#include <optional>
#include <random>
#include <regex>

#include "charsets.h"
#include "deliver/news.h"
#include "support/test_modules.h"

namespace {

// A database "texts" whose one column "body" has these settings.
Json TextsCatalog(Json column, const Json& values, const char* charset = "utf-8") {
  // The column and its values are named alike, so Body can ask for this one column in each test. A
  // value may be plain text or an object such as {"text": ..., "beside": true}, as the tests of
  // documents use it; either is put into the record as it is.
  column["name"] = "body";
  Json records = Json::array();
  for (const Json& value : values) records.push_back({{"body", value}});
  return {{"databases", Json::array({{{"name", "texts"},
                                      {"charset", charset},
                                      {"default_column", "body"},
                                      {"columns", Json::array({column})},
                                      {"records", records}}})}};
}

// Asking for "body" alone makes it column 0 even in the news catalog, which has five columns. The
// lookups with at() throw when no record came back, so an empty result fails the test at once. The
// extra settings are taken by value, so a caller can use the same request again.
Json Body(const TestServer& server, const Json& found, Json extra) {
  extra["columns"] = "body";
  return server.Fetch(found, extra).at(0).at("columns").at(0);
}

// The points in the body must be in the stored form, as trace 1 gives them or as a test writes
// them out by hand: segment, sentence, word, and number of words, the first three counted from 0.
// The charset has to be the one the body is traced in, or byte ranges could not be compared.
Json Retraced(const TestServer& server, const Json& body, int trace, int charset = Y_CHARSET_UTF8) {
  return server.Must({{"op", "retrace"},
                      {"text", body["text"]},
                      {"points", body["points"]},
                      {"trace", trace},
                      {"charset", charset}})["points"];
}

TEST(Marks, ComeInThreeFormsWithNeighboursMerged) {
  const TestServer server(NewsCatalog());
  const Json found = server.Search("red AND fox");
  Json stored = Body(server, found, {{"trace", 1}});
  const Json lines = "[[0, 2, 0, 4], [0, 15, 0, 21], [1, 9, 1, 16]]"_json;
  const Json bytes = "[[2, 3, 0], [15, 7, 0], [33, 8, 0]]"_json;
  EXPECT_EQ(Body(server, found, {{"trace", 2}})["points"], lines);
  EXPECT_EQ(Body(server, found, {{"trace", 4 + YKS_TRACE_ALL}})["points"], bytes);
  EXPECT_EQ(Body(server, found, {{"trace", 3}})["points"], Json::array());
  EXPECT_EQ(Retraced(server, stored, 2), lines);
  EXPECT_EQ(Retraced(server, stored, 4), bytes);
  // Asking for the stored form again must change nothing, the trailer included.
  EXPECT_EQ(Retraced(server, stored, 1), stored["points"]);

  const Json trailer = stored["points"].back();
  EXPECT_EQ(trailer[0], 0xFFFF);
  EXPECT_EQ(trailer[3].get<int>() & 8, 8);  // the sentences were lowered to count from 0
  // Three hits stand before the trailer, so it is at index 3. In what is left, [0, 1, 1, 2] reads
  // as segment 0, sentence 1, two words from word 1: "red fox" in "The red fox".
  stored["points"].erase(3);
  EXPECT_EQ(stored["points"], "[[0, 0, 1, 1], [0, 1, 1, 2], [1, 0, 3, 2]]"_json);
}

TEST(Marks, AreFoundUnderEveryKindOfPosition) {
  for (const int kind : {1, 3, 5, 7, 8, 11}) {
    const TestServer server(TextsCatalog({{"type", "text"}, {"positions", kind}},
                                         {"One x. Two Big cat!\n\nThree. x x big Cat x\ncat"}));
    // The last "cat" follows an "x" and not "big", so it must stay unmarked whichever kind is
    // used. The marked words keep the case of the text, not that of the query.
    EXPECT_EQ(Body(server, server.Search("big cat"), {{"trace", 4}})["marked"],
              Json({"Big cat", "big Cat"}))
        << kind;
  }
}

TEST(Marks, BytesAreSplitAtLineEndsWhereThereIsRoom) {
  const TestServer server(TextsCatalog({{"type", "text"}, {"positions", 1}}, {"ax\r\ncd\nef\ngh"}));
  const Json found = server.Search("ax cd ef gh");
  // All four words are neighbours and so a single hit, yet tracing while fetching gives a range
  // for each line.
  EXPECT_EQ(Body(server, found, {{"trace", 4}})["marked"], Json({"ax", "cd", "ef", "gh"}));
  EXPECT_EQ(Body(server, found, {{"trace", 2}})["points"], "[[0, 0, 3, 1]]"_json);
  // The stored form holds this as one hit, which leaves too few places for four ranges. The hit
  // then stays whole: 12 bytes from "ax" at 0 through "gh" at 10 and 11, line ends included.
  EXPECT_EQ(Retraced(server, Body(server, found, {{"trace", 1}}), 4), "[[0, 12, 0]]"_json);
}

TEST(Marks, ReachPast64KilobytesAsBytesButNotAsColumns) {
  std::string text;
  for (int i = 0; i < 70000; ++i) text += "x ";
  const TestServer server(TextsCatalog({{"type", "text"}, {"positions", 11}}, {text + "far away"}));
  // The 70000 pieces of two bytes put "far" at byte 140000. The text has no line end, so that is
  // its column too, and a column beyond 64 KB gives no point at all. Cut to 16 bits it would be
  // 8928 and mark a wrong place.
  for (const char* query : {"far", "far OR close"}) {
    EXPECT_EQ(Body(server, server.Search(query), {{"trace", 4}})["points"],
              "[[140000, 3, 0]]"_json);
    EXPECT_EQ(Body(server, server.Search(query), {{"trace", 2}})["points"], Json::array());
  }
}

TEST(Marks, AreMadeFromTheWordsOfAResultThatKeepsNoPositions) {
  const TestServer server(NewsCatalog());
  // With no positions kept, the marks have to come from looking for the query's words in the text.
  // They follow the order of the text, "ran" before "barn", though the query names "barn" first,
  // and "ra%" marks the whole word it matches.
  const Json best = server.Search("barn OR ra%", {{"sort", "RELEVANCE"}, {"top", 1}});
  EXPECT_EQ(ByColumn(server.Fetch(best, {{"trace", 4}, {"columns", "title,body"}})[0], "marked"),
            R"({"title": [], "body": ["ran", "barn"]})"_json);
}

TEST(Marks, AreNotCarriedOverToReloadedTexts) {
  TestServer server(TextsCatalog({{"type", "text"}}, {"old words"}));
  // The search must come before the reload, so that the result still points at word 0 of "old
  // words". Carried over, that point would mark "other", a word the query never asked for.
  const Json found = server.Search("old OR new");
  server.home().Load(TextsCatalog({{"type", "text"}}, {"other words"}));
  EXPECT_EQ(Body(server, found, {{"trace", 4}})["marked"], Json::array());
}

TEST(Retrace, LeavesOutPointsThatAreNotInTheText) {
  const TestServer server(NewsCatalog());
  const Json body = {
      {"text", "one two"},
      {"points", "[[0,0,1,9], [7,0,0,1], [0,0,0,0], [65535,9,9,1], [0,1,0,1], [0,0,0,1]]"_json}};
  // Only two points survive: [0,0,1,9] starts at "two" and is cut at the end of the text, and
  // [0,0,0,1] is "one". Those dropped name segment 7, no words, segment 65535 and sentence 1. The
  // result keeps the order of the points given, so byte 4 comes before byte 0.
  EXPECT_EQ(Retraced(server, body, 4), "[[4, 3, 0], [0, 3, 0]]"_json);
  EXPECT_EQ(Retraced(server, body, 3), Json::array());
}

// A point names a word by its place in its segment and sentence, so one that counts past their end
// names none. Which of its numbers are such units, the trailer tells (bit 3: sentences), and else
// the points themselves, where they differ.
TEST(Retrace, MarksNothingPastTheEndOfAUnit) {
  const TestServer server(NewsCatalog());
  const Json with_sentences = {0xFFFF, 0xFFFF, 3, 8};
  const Json without_sentences = {0xFFFF, 0xFFFF, 3, 0};
  // The first sentence has nine words, 0 to 8. Word 10 counted through the whole text would be the
  // second "fox", at byte 49, so a lost sentence limit shows up as a wrong mark and not as an
  // empty result. In the case without a trailer, the point in sentence 1 is what shows that
  // sentences are units.
  const std::string dog = "The quick brown fox jumps over the lazy dog. The fox runs.";
  const struct {
    std::string text;
    Json points;
    Json bytes;
  } kCases[] = {
      {dog, {{0, 0, 10, 1}, with_sentences}, Json::array()},
      {dog, {{0, 0, 10, 1}, {0, 1, 1, 1}, with_sentences}, {{49, 3, 0}}},
      {dog, {{0, 0, 1, 1}, {0, 0, 9, 1}, {0, 1, 2, 1}}, {{4, 5, 0}, {53, 4, 0}}},
      {"ab\ncd ef", {{0, 0, 2, 1}, with_sentences}, Json::array()},
      {"ab\ncd ef", {{0, 0, 2, 1}, {1, 0, 0, 1}, without_sentences}, {{3, 2, 0}}},
      // Positions that count through the whole text, in a kind without segments or sentences.
      {"ab\ncd ef", {{0, 0, 2, 1}, without_sentences}, {{6, 2, 0}}},
  };
  // "ab\ncd ef" shows the same for segments. Word 2 is past the end of segment 0, but when no
  // other point names a segment and the trailer denies sentences, it is counted through the text
  // and is "ef" at byte 6.
  for (const auto& c : kCases) {
    const Json body = {{"text", c.text}, {"points", c.points}};
    EXPECT_EQ(Retraced(server, body, 4), c.bytes) << c.points;
    // The form in lines must drop the same points as the form in bytes, so comparing the sizes is
    // enough here.
    EXPECT_EQ(Retraced(server, body, 2).size(), c.bytes.size()) << c.points;
  }
}

// The host's array is read and written only as far as its count says.
TEST(Retrace, StaysWithinThePointsItIsGiven) {
  // The sevens are a pattern that shows whether a place was written to.
  const tagYKU_HitPoint kUntouched{.stored = {7, 7, 7, 7}};
  const std::string text = "ax\r\ncd ef";
  const auto retrace = [&](uint32_t trace, int32_t count, std::vector<tagYKU_HitPoint> points) {
    // The array has four places whatever count is passed, so a write past the count lands in a
    // sevens entry and is seen, without leaving the vector.
    points.resize(4, kUntouched);
    const tagYKS_RETRetrace request{.charset = Y_CHARSET_UTF8,
                                    .text = text.data(),
                                    .length = static_cast<int32_t>(text.size()),
                                    .trace = trace,
                                    .point_count = count};
    const int32_t written = YKF_RetraceRetrievalHit(&request, points.data());
    std::vector<std::vector<int>> seen;
    for (const tagYKU_HitPoint& point : points) {
      const auto& s = point.stored;
      // The points are read back in the stored layout whatever form was written. A byte range
      // therefore shows its start in the first two numbers, low half first, then its length and
      // its flag: {4, 0, 2, 0} is two bytes from byte 4. The returned count is put before each
      // row, so one comparison checks both.
      seen.push_back({written, s.unit, s.word, s.offset, s.length});
    }
    return seen;
  };
  using Seen = std::vector<std::vector<int>>;
  // A negative count is taken as no points: 0 is returned and nothing is written. With trace 1 the
  // points already have the form asked for, so the count comes back and they stay as they are.
  EXPECT_EQ(retrace(1, -5, {}), Seen(4, {0, 7, 7, 7, 7}));
  EXPECT_EQ(retrace(1, 3, {}), Seen(4, {3, 7, 7, 7, 7}));
  // One hit over a line end would be two points of bytes, but there is room for one.
  const tagYKU_HitPoint across{.stored = {0, 0, 0, 2}};
  // "ax" through "cd" is bytes 0 to 5 with "\r\n" between them, hence one range of six.
  EXPECT_EQ(retrace(4, 1, {across}),
            Seen({{1, 0, 0, 6, 0}, {1, 7, 7, 7, 7}, {1, 7, 7, 7, 7}, {1, 7, 7, 7, 7}}));
  // With room for two, the range is split into "ax" at 0 and "cd" at 4. That fills both places, so
  // the second copy of the hit adds nothing, and the places after the count keep their sevens.
  EXPECT_EQ(retrace(4, 2, {across, across}),
            Seen({{2, 0, 0, 2, 0}, {2, 4, 0, 2, 0}, {2, 7, 7, 7, 7}, {2, 7, 7, 7, 7}}));
  // A trailer of an old format holds no flags, and is no hit.
  const tagYKU_HitPoint old_trailer{.trailer = {0xFFFFFFFF, 2, 0xFFFF}};
  EXPECT_EQ(retrace(4, 3, {across, across, old_trailer})[0], std::vector<int>({2, 0, 0, 2, 0}));
}

TEST(Documents, AreMarkedInTheirTextWhenFiltered) {
  const char* html =
      "<h1>Fox news</h1><p>A <b>f</b>ox &amp; an owl sat in the long grass, waiting.</p>";
  const TestServer server(TextsCatalog({{"type", "document"}, {"format", "html"}}, {html}));
  const Json found = server.Search("fox OR wolf");
  // The index has the words of the filtered text, where "<b>f</b>ox" is one word. Its positions do
  // not fit the raw HTML, so no points come with it unless YKS_TRACE_ALL asks for them. Those then
  // count in the filtered text: "A fox" starts at byte 9, so "fox" is at 11.
  const Json raw = Body(server, found, {{"trace", 4}});
  EXPECT_EQ(raw["text"], html);
  EXPECT_EQ(raw["points"], Json::array());
  EXPECT_EQ(Body(server, found, {{"trace", 4 + YKS_TRACE_ALL}})["points"],
            "[[0, 3, 0], [11, 3, 0]]"_json);

  EXPECT_EQ(Body(server, found, {{"filter_documents", true}, {"length", 14}})["text"],
            "Fox news\nA fox...");
  const Json excerpt = Body(server, found,
                            {{"filter_documents", true},
                             {"skip_document_head", true},
                             {"trace", 2},
                             {"length", 12},
                             {"lead", YKS_LEAD_FRAGMENTS}});
  EXPECT_EQ(excerpt["text"], "Fox news\nA fox & an owl ...");
  // The title line takes nine bytes with its line end. The second "fox", at byte 11 of the whole,
  // is therefore at 2 with flag 1, while the hit in the title keeps flag 0.
  EXPECT_EQ(excerpt["points"], "[[0, 3, 0], [2, 3, 1]]"_json);
}

// Fragments asked for as lines are found as bytes, and a text with more than one of them is split
// at the end of its first line: the points after it count from there, with flag 1.
TEST(Documents, FragmentsAsLinesAreBytesAfterTheTitle) {
  const TestServer server(TextsCatalog(
      {{"type", "document"}},
      {"Head line of doc\nThen in came a fox and sat by the door, as red as fox can be; it went "
       "off again.",
       "Head line of doc\nOnly one fox here, far in the text."}));
  const Json found = server.Search("fox");
  Json request = {{"trace", 2}, {"length", 60}, {"lead", YKS_LEAD_FRAGMENTS},
                  {"skip_document_head", true}, {"columns", "body"}};
  const Json split = server.Fetch(found, request);
  ASSERT_EQ(split.size(), 2U);
  const Json& two = split[0]["columns"][0];
  EXPECT_EQ(two["text"],
            "Head line of doc\nThen in came a fox and sat by the door, as red as fox can be; i...");
  // The title is 16 bytes and its line end one more, so these are bytes 32 and 67 less 17, as the
  // request for bytes below shows.
  EXPECT_EQ(two["points"], "[[15, 3, 1], [50, 3, 1]]"_json);
  EXPECT_FALSE(two.contains("marked"));
  // A text with a single fragment hit is not split: 26 counts from the start of the text, title
  // included, and the flag is 0.
  EXPECT_EQ(split[1]["columns"][0]["points"], "[[26, 3, 0]]"_json);

  request["trace"] = 4;
  const Json bytes = server.Fetch(found, request)[0]["columns"][0];
  EXPECT_EQ(bytes["points"], "[[32, 3, 0], [67, 3, 0]]"_json);
  EXPECT_EQ(bytes["marked"], Json({"fox", "fox"}));
}

TEST(Documents, OfOtherFormatsGoThroughTheFilterModule) {
  // Held in an optional so that the modules can be unloaded while the server still runs. They must
  // be there before the server takes the catalog, since "fox" can only be found in "xof der" once
  // it has been filtered.
  std::optional<TestModules> modules(std::in_place);
  const TestServer server(TextsCatalog({{"type", "document"}, {"format", "mirror"}}, {"xof der"}));
  const Json found = server.Search("fox OR wolf");
  const Json request = {{"trace", 4}, {"filter_documents", true}};
  EXPECT_EQ(Body(server, found, request)["text"], "red fox");
  EXPECT_EQ(Body(server, found, request)["marked"], Json({"fox"}));

  // Without the module the stored text comes back unfiltered, and without points, as the result's
  // positions belong to the filtered text.
  modules.reset();
  EXPECT_EQ(Body(server, found, request)["text"], "xof der");
  EXPECT_EQ(Body(server, found, request)["points"], Json::array());
}

TEST(Documents, BesideTheRecordAreReadOnlyOnRequest) {
  const TestServer server(
      TextsCatalog({{"type", "document"}}, R"([{"text": "a fox", "beside": true}])"_json));
  const Json found = server.Search("fox");
  EXPECT_EQ(Body(server, found, {{"trace", 4}})["text"], "");
  EXPECT_EQ(Body(server, found, {{"trace", 4}, {"trace_documents", true}})["marked"],
            Json({"fox"}));
}

TEST(Documents, BesideTheRecordInAFormatOfItsOwnComeInEveryTraceMode) {
  const char* html = "<p>A <b>fox</b> ran.</p>";
  const TestServer server(TextsCatalog({{"type", "document"}, {"format", "html"}},
                                       Json::array({{{"text", html}, {"beside", true}}})));
  const Json found = server.Search("fox");
  for (const int trace : {0, 1, 2, 4}) {
    const Json body = Body(server, found, {{"trace", trace}, {"trace_documents", true}});
    EXPECT_EQ(body["text"], html) << trace;
    EXPECT_TRUE(body["present"]) << trace;
    // Only the stored form, which counts words, comes with points. Lines or bytes would be places
    // in the filtered text, and the text delivered here is the HTML itself.
    EXPECT_EQ(body["points"].empty(), trace != 1) << trace;
  }
  EXPECT_FALSE(Body(server, found, {{"trace", 4}})["present"]);
}

// The same charset in two notations: the name goes into the catalog, the code to Retraced and
// host::FromUtf8, so the two have to agree.
struct Encoding {
  const char* name;
  int code;
};

class RandomTexts : public testing::TestWithParam<Encoding> {};
INSTANTIATE_TEST_SUITE_P(Marks, RandomTexts,
                         testing::Values(Encoding{"utf-8", 3}, Encoding{"gb18030", 1},
                                         Encoding{"big5", 2}));

// No '?' is among the pieces, so one in a delivered text is a character that was split.
Json RandomValues(std::mt19937& random) {
  const char* const kPieces[] = {"fox ", "Fox, ", "foxes ", "owl. ", "診",  "功",          "乙",
                                 "中",   "。",    "，",     "《",    "\n",  "\r\n",        "\t",
                                 "　",   "-",     "... ",   "(",     "Ωω ", "longerword ", "10.5 "};
  Json values = Json::array();
  for (int record = 0; record < 40; ++record) {
    std::string text;
    // The count may be 0, so empty texts occur as well. Taking remainders of the generator itself
    // keeps the texts the same everywhere: the standard fixes the sequence of mt19937, but not
    // what the library's distributions make of it.
    for (size_t n = random() % 150; n > 0; --n) text += kPieces[random() % std::size(kPieces)];
    values.push_back(text);
  }
  return values;
}

// Neighbouring hits are one point, so it may also cover what stands between them.
bool IsMadeOfQueryWords(const std::string& marked) {
  // The wide characters are alternatives and not part of the bracket, because std::regex on char
  // compares single bytes and a bracket would accept any one byte of them. A line end is not
  // allowed between words, so "fox, owl" passes, but "fox\nowl" and "foxes" fail.
  static const std::regex kWords("(fox|Fox|owl|功)(([-,.( \t]|，|《|　)*(fox|Fox|owl|功))*");
  return std::regex_match(marked, kWords);
}

TEST_P(RandomTexts, EveryPointCoversWordsOfTheQueryAndNoCharacterIsSplit) {
  std::mt19937 random(7);
  const TestServer server(TextsCatalog({{"type", "text"}}, RandomValues(random), GetParam().name));
  const Json found = server.Search("fox OR owl OR 功");
  for (int round = 0; round < 150; ++round) {
    const int length = 1 + static_cast<int>(random() % 120);
    // Even rounds take 0 to -3, odd ones 0 to 79. The remainder is cast before it is negated,
    // since the generator's numbers are unsigned.
    const int lead =
        round % 2 == 0 ? -static_cast<int>(random() % 4) : static_cast<int>(random() % 80);
    // The values in braces are evaluated from left to right, so each round draws in a fixed order
    // and a failure can be repeated. One more draw would change all the rounds after it.
    const Json request = {{"trace", 4},
                          {"length", length},
                          {"lead", lead},
                          {"join_lines", random() % 4 == 0},
                          {"keep_lines", random() % 4 == 0}};
    for (const Json& record : server.Fetch(found, request)) {
      const Json& body = record["columns"][0];
      const std::string text = body["text"];
      ASSERT_EQ(text.find('?'), text.npos) << request << body;
      ASSERT_EQ(text.find("\uFFFD"), text.npos) << request << body;
      // The delivered text is turned back into the database's charset before it is measured, as
      // its size differs there: "功" is three bytes in UTF-8 but two in Big5. The 16 bytes leave
      // room for what is added or kept whole at the ends.
      ASSERT_LE(host::FromUtf8(text, GetParam().code).size(), static_cast<size_t>(length) + 16)
          << request << body;
      // An excerpt from the very start, or one shorter than 60, may miss every hit. Any other must
      // show at least one.
      ASSERT_TRUE(lead == 0 || length < 60 || !body["marked"].empty()) << request << body;
      for (const Json& marked : body["marked"])
        ASSERT_TRUE(IsMadeOfQueryWords(marked)) << request << body;
    }
  }
}

TEST_P(RandomTexts, RetracingStoredPointsEqualsTracingAtOnce) {
  std::mt19937 random(8);
  const TestServer server(TextsCatalog({{"type", "text"}}, RandomValues(random), GetParam().name));
  for (const char* query : {"fox OR 功乙 OR 10.5", "owl"}) {
    const Json found = server.Search(query);
    const Json stored = server.Fetch(found, {{"trace", 1}});
    // Keeps the comparison below from passing on a few records or none.
    ASSERT_GT(stored.size(), 20U);
    for (const int trace : {2, 4}) {
      const Json traced = server.Fetch(found, {{"trace", trace}});
      for (size_t i = 0; i < stored.size(); ++i) {
        const Json& points = traced[i]["columns"][0]["points"];
        EXPECT_FALSE(points.empty());
        // No length is given, so retracing sees the same text as tracing did, and both fetches
        // list the found records in the same order, which lets index i pair them.
        EXPECT_EQ(Retraced(server, stored[i]["columns"][0], trace, GetParam().code), points);
      }
    }
  }
}

}  // namespace
