// Fetching and reading records: which columns and records come, and in what form.
#include <gmock/gmock.h>

#include "deliver/news.h"

namespace {

// Runs searches on a news catalog and checks what fetch, direct and words requests deliver: the
// columns and their order, the form of the texts, weights, rights, and how a page ends or a
// request fails. A search yields a result number, which later fetches read by position, while a
// direct request names a database and record ids and needs no search. Most tests go through the
// JSON requests of a TestServer of their own; the last calls the C interface with a callback.
// ByColumn() keys the columns by name, so where order matters the tests index the array.
TEST(Fetch, DeliversEveryKindOfValueAsText) {
  const TestServer server(NewsCatalog());
  const Json expected = {{"title", "Red fox"},
                         {"body", "A fox ran. The red fox\r\nhid in a red, red barn."},
                         {"tags", "wild;two\nlines"},
                         {"price", "10.5"},
                         {"day", "2020.01.31"}};
  const Json found = server.Search("barn");
  EXPECT_EQ(ByColumn(server.Fetch(found)[0], "text"), expected);
  EXPECT_EQ(ByColumn(server.Fetch(found, {{"columns", "day *"}})[0], "text"), expected);
  // A length of -1 asks for no text at all, and the record comes without columns.
  EXPECT_EQ(server.Fetch(found, {{"length", -1}})[0]["columns"], Json::array());

  // The columns come in the order of the ids asked for: 5 is day and 3 is tags. Both markers act
  // within one text, the value marker in place of ";" and the line marker in place of the break.
  const Json chosen =
      server.Fetch(found, {{"column_ids", {5, 3}}, {"line_marker", "<br>"}, {"value_marker", "|"}});
  EXPECT_EQ(chosen[0]["columns"][0]["name"], "day");
  EXPECT_EQ(chosen[0]["columns"][1]["text"], "wild|two<br>lines");
}

TEST(Fetch, ConvertsTheValueMarkerForEachDatabase) {
  const TestServer server(NewsCatalog());
  const Json found = server.Search("fox", {{"databases", {"notes"}}});
  const auto tags = [&](const char* marker) {
    return ByColumn(server.Fetch(found, {{"value_marker", marker}})[0], "text")["tags"];
  };
  EXPECT_EQ(tags("、"), "甲、乙");
  // The emoji does not survive the conversion for this database, so the values are parted by the
  // same ";" as when no marker is given.
  EXPECT_EQ(tags("😀"), "甲;乙");
}

TEST(Fetch, NamesColumnsAsTheViewDoes) {
  const TestServer server(NewsCatalog());
  const Json records = server.Fetch(server.Search("barn OR 成功", {{"databases", {"both"}}}),
                                    {{"columns", "title,story"}, {"trace", 4}});
  std::map<std::string, Json> marks;
  for (const Json& record : records) marks[record["database"]] = ByColumn(record, "marked");
  // A column without hits is still delivered, with an empty list. The record from notes has no
  // title entry at all, and that does not end the page here.
  EXPECT_EQ(marks["news"], R"({"title": [], "story": ["barn"]})"_json);
  EXPECT_EQ(marks["notes"], R"({"story": ["成功"]})"_json);
}

TEST(Fetch, AMissingColumnEndsThePageUnlessItIsTolerated) {
  const TestServer server(NewsCatalog());
  const Json found = server.Search("barn OR 成功", {{"databases", {"news", "notes"}}});
  Json request = {
      {"op", "fetch"}, {"result", found["result"]}, {"first", 1}, {"count", 2}, {"columns", "day"}};
  // The reply counts as a success although the page is cut short: the record before the failure is
  // delivered, and stopped_by tells why the next one is not.
  const Json partial = server.Must(request);
  EXPECT_EQ(partial["records"].size(), 1U);
  EXPECT_EQ(partial["stopped_by"]["code"], YKE_NO_COLUMN);

  request["tolerate_missing"] = true;
  const Json whole = server.Must(request);
  EXPECT_EQ(whole["records"].size(), 2U);
  EXPECT_FALSE(whole.contains("stopped_by"));
}

TEST(Fetch, RecordsThatCannotBeReadComeAsHeads) {
  const TestServer server(NewsCatalog());
  const Json found = server.Search("fox OR barn");
  // The deletion must follow the search, so that the result still holds record 2. Its head then
  // comes as missing, while record 3 is there but comes with state 2 and no columns.
  server.Must({{"op", "delete"}, {"database", "news"}, {"ids", {2}}});
  const Json direct = server.Must({{"op", "direct"}, {"database", "news"}, {"ids", {3, 2, 1}}});
  for (const Json& records : {server.Fetch(found), direct["records"]}) {
    ASSERT_EQ(records.size(), 3U);
    for (const Json& record : records) {
      EXPECT_EQ(record["missing"], record["id"] == 2) << record;
      EXPECT_EQ(record.value("state", 0), record["id"] == 3 ? 2 : 0) << record;
      EXPECT_EQ(record["columns"].empty(), record["id"] != 1) << record;
    }
  }
}

TEST(Fetch, WeighsOnlyWhatWasSortedByRelevance) {
  const TestServer server(NewsCatalog());
  const char* query = "barn/1000 OR owl";
  EXPECT_EQ(server.Fetch(server.Search(query))[0]["weight"], 0);

  const Json ranked =
      server.Search(query, {{"sort", "RELEVANCE"}, {"ranking_mode", YKS_RANK_TERMS}});
  const Json records = server.Fetch(ranked);
  // The delivered weights are not in proportion: the best gets 1 and the other 0.011, although the
  // raw weights are 1000 to 1, as the query asks with barn/1000.
  EXPECT_EQ(records[0]["weight"], 1);
  EXPECT_EQ(records[1]["weight"], 0.011);
  const Json raw = server.Fetch(ranked, {{"raw_weights", true}});
  EXPECT_NEAR(raw[0]["weight"].get<double>() / raw[1]["weight"].get<double>(), 1000, 1);
}

TEST(Fetch, AUserGetsNeitherTheTextNorTheWordsOfAColumnWithoutTheRight) {
  const TestServer server(NewsCatalog());
  const Json titles = {{"title", "Red fox"}};
  const Json found = server.Search("title = red", {{"user", "bob"}});
  for (const char* columns : {"*", "body,title"}) {
    // A column without the right is left out without an error, even when it is named beside a
    // permitted one.
    EXPECT_EQ(ByColumn(server.Fetch(found, {{"user", "bob"}, {"columns", columns}})[0], "text"),
              titles);
  }
  // Column 2 is the body, so nothing remains, and the fetch still succeeds with an empty list. A
  // direct request for the body alone fails instead, as does listing its words.
  EXPECT_EQ(server.Fetch(found, {{"user", "bob"}, {"column_ids", {2}}})[0]["columns"],
            Json::array());

  Json direct = {{"op", "direct"}, {"user", "bob"}, {"database", "news"}, {"ids", {1}}};
  EXPECT_EQ(ByColumn(server.Must(direct)["records"][0], "text"), titles);
  direct["columns"] = "body";
  EXPECT_EQ(ErrorOf(server.Call(direct)), 18524);
  EXPECT_EQ(ErrorOf(server.Call(
                {{"op", "words"}, {"user", "bob"}, {"database", "news"}, {"query", "body = b%"}})),
            18524);
}

TEST(Fetch, DeliversWordsAsFourColumns) {
  const TestServer server(NewsCatalog());
  const Json words = server.Must({{"op", "words"}, {"database", "news"}, {"query", "body = re%"}});
  // A count beyond the end is no error: five are asked for and one comes. A first position beyond
  // the end is one, as the request for position 2 shows.
  const Json texts = ByColumn(server.Fetch(words, {{"count", 5}}).at(0), "text");
  EXPECT_EQ(texts["word"], "red");
  EXPECT_EQ(texts["records"], "1");
  EXPECT_EQ(texts["occurrences"], "3");
  EXPECT_EQ(ErrorOf(server.Call(
                {{"op", "fetch"}, {"result", words["result"]}, {"first", 2}, {"count", 1}})),
            18533);
}

TEST(Fetch, HitsBeyondThoseThatWereKeptComeAsBarePositions) {
  const TestServer server(NewsCatalog());
  const Json found = server.Search("fox OR barn");
  // Sorting with a top of 1 keeps one of the three hits. Positions 2 and 3 can still be fetched,
  // but their ids are 0, so a caller must not take such an id for a record.
  server.Must({{"op", "sort"}, {"result", found["result"]}, {"sort", "+title"}, {"top", 1}});
  const Json records = server.Fetch(found, {{"first", 2}, {"count", 5}});
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records[1]["position"], 3);
  EXPECT_EQ(records[1]["id"], 0);
}

TEST(Fetch, RefusesWhatItCannotServe) {
  const TestServer server(NewsCatalog());
  const Json result = server.Search("barn")["result"];
  const std::tuple<Json, int, const char*> kCases[] = {
      {{{"op", "fetch"}, {"result", result}, {"first", 1}}, 17400, "5100"},
      {{{"op", "fetch"}, {"first", 1}, {"count", 1}}, 18518, ""},
      {{{"op", "fetch"}, {"result", result}, {"first", 2}, {"count", 1}}, 18533, ""},
      {{{"op", "direct"}, {"database", "news"}}, 17400, "5101"},
      {{{"op", "direct"}, {"database", "none"}, {"ids", {1}}}, YKE_NO_DATABASE, ""},
      {{{"op", "direct"}, {"database", "news"}, {"ids", {1}}, {"columns", "x"}}, YKE_NO_COLUMN, ""},
      {{{"op", "direct"}, {"database", "news"}, {"ids", {1}}, {"user", "eve"}}, 18524, ""},
  };
  // An empty prompt is a substring of any text, so those cases check the code alone.
  for (const auto& [request, code, prompt] : kCases) {
    const Json reply = server.Call(request);
    EXPECT_EQ(ErrorOf(reply), code) << request;
    EXPECT_THAT(PromptOf(reply), testing::HasSubstr(prompt));
  }
}

// An excerpt is a text of its own: what the kernel or the cache hands out stays whole for the
// next record that shares it, and for the next fetch.
TEST(Fetch, ShapesNoTextThatTheKernelOrTheCacheHolds) {
  const TestServer server(NewsCatalog());
  const Json found = server.Search("fox");
  // Taken before the cache starts, this is the measure for each later fetch of the whole texts,
  // with the cache and past it.
  const Json whole = server.Fetch(found, {{"columns", "title,body"}});
  server.Must({{"op", "cache_start"}, {"megabytes", 128}});
  ASSERT_EQ(server.Must({{"op", "cache_load"}, {"database", "news"}, {"column", "DATA"}})["value"],
            1);
  for (const bool bypass_cache : {false, true}) {
    for (const int lead : {0, 3, -1, int{YKS_LEAD_BEST_WINDOW}, int{YKS_LEAD_FRAGMENTS}}) {
      const Json shaped = server.Fetch(found, {{"columns", "title,body"},
                                               {"trace", 4},
                                               {"length", 4},
                                               {"lead", lead},
                                               {"keep_lines", true},
                                               {"bypass_cache", bypass_cache}});
      ASSERT_EQ(shaped.size(), whole.size());
      EXPECT_NE(shaped[0]["columns"][1]["text"], whole[0]["columns"][1]["text"]) << lead;
      // Had the shaping before it written into a text that is shared, this fetch would show the
      // cut version.
      EXPECT_EQ(server.Fetch(found, {{"columns", "title,body"}, {"bypass_cache", bypass_cache}}),
                whole)
          << lead << bypass_cache;
    }
  }
  server.Must({{"op", "cache_shut"}});
}

TEST(Direct, CutsTextsAndAnUnterminatedMarkerAndStopsWhenTold) {
  const TestServer server(NewsCatalog());
  struct Seen {
    int records_wanted;
    std::vector<std::string> texts = {};
  } seen{1};
  // Three ids are asked for but two records are seen: records_wanted starts at 1, so the callback
  // returns true for the first record and false for the second, which ends the run before the
  // third.
  const uint32_t ids[] = {1, 2, 1};
  tagYKS_RETDirect request{.user_name = "ann",
                           .database = "news",
                           .length = 5,
                           .id_count = 3,
                           .ids = ids,
                           .columns = "body tags",
                           .argument = &seen};
  // The markers are filled to their last byte, so no terminator ends them, and reading has to stop
  // at the field's size.
  std::fill_n(request.line_marker, YKS_MARKER_SIZE, '/');
  std::fill_n(request.value_marker, YKS_MARKER_SIZE, '|');
  // The lambda captures nothing, so that it converts to a plain function pointer; its state comes
  // through the argument.
  request.callback = [](void* argument, const ResultFetchRecord* record) Y_CALLBACK -> int {
    Seen& kept = *static_cast<Seen*>(argument);
    for (int32_t i = 0; i < record->column_count; ++i) {
      // Copying by the given length shows that the length of a cut text counts its final zero
      // byte: "A fox" is 5 bytes, the ellipsis 3, and the zero makes 9. The tags come whole,
      // although they are longer than 5.
      kept.texts.emplace_back(record->columns[i].text, record->columns[i].length);
    }
    return kept.records_wanted-- > 0;
  };
  using namespace std::string_literals;
  EXPECT_EQ(YKF_RetrieveDBDirect(&request), 1);
  EXPECT_THAT(seen.texts, testing::ElementsAre("A fox...\0"s, "wild||||||||two////////lines",
                                               "An ow...\0"s, ""));
  // The counter stands at -1 after the first run, so the callback refuses the very first record.
  EXPECT_EQ(YKF_RetrieveDBDirect(&request), 0);

  // A name that fills its field is read no further than the field.
  std::fill_n(request.database, YKS_NAME_SIZE, 'n');
  std::fill_n(request.owner_name, YKS_NAME_SIZE, 'a');
  EXPECT_EQ(YKF_RetrieveDBDirect(&request), 0);
  // The stopped call returned 0 as well, so the error code is what tells this failure apart.
  EXPECT_EQ(Y_GetLastError(), YKE_NO_DATABASE);
}

}  // namespace
