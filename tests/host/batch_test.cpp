// How `kvo batch` reads requests and writes replies.
#include "batch.h"

#include <gmock/gmock.h>

#include <sstream>

#include "support/test_server.h"

namespace {

// Both databases store their text in gb18030 while the requests and replies of the tests are
// UTF-8, so each text checked below has been converted twice. The tests count on the records of
// "shop" having ids 1 to 3 in the order listed, and on the second having no "day".
Json Catalog() {
  return R"({"users": [{"name": "ann", "virtual_history": 200}], "databases": [
    {"name": "shop", "owner": "ann", "charset": "gb18030", "default_column": "text",
     "columns": [{"name": "text", "type": "text"}, {"name": "kind", "type": "string"},
                 {"name": "price", "type": "decimal"}, {"name": "day", "type": "date"}],
     "records": [{"text": "绿茶 tea", "kind": "茶", "price": 2.5, "day": "2020.01.31"},
                 {"text": "红茶 tea", "kind": "茶", "price": 10},
                 {"text": "tea pot", "kind": "壶", "price": -1, "day": "2021.02.03 04:05:06"}]},
    {"name": "same", "owner": "ann", "charset": "gb18030", "kind": "synonyms",
     "records": [{"words": ["pot", "kettle"]}]}]})"_json;
}

TEST(Batch, RefusesMalformedLinesAndGoesOn) {
  TestServer server(Catalog());
  // A prompt is the name of the member at fault, or a fixed phrase where the line yields no object
  // at all. The values sit just outside what is accepted: 65536 is one above the highest result
  // number, and "length" is 2 for a text of one byte.
  const std::pair<std::string, const char*> kCases[] = {
      {"", "not a JSON object"},
      {"[1]", "not a JSON object"},
      {"{\"op\": \"\xFF\"}", "not a JSON object"},
      {std::string(100000, '['), "not a JSON object"},
      {R"({"op": "dance"})", "op"},
      {R"({"op": "report", "result": 1})", "user"},
      {R"({"op": "remove", "result": 1})", "user"},
      {R"({"op": "report", "user": "ann", "result": 65536})", "result"},
      {R"({"op": "report", "user": "ann", "result": "1"})", "result"},
      {R"({"op": "search", "user": "ann", "query": "a\u0000b"})", "query"},
      {R"({"op": "search", "user": "ann", "switches": ["loud"]})", "switches"},
      {R"({"op": "search", "user": "ann", "databases": ["shop"], "database_count": 2})",
       "database_count"},
      {R"({"op": "fetch", "user": "ann", "count": 2000000000})", "count"},
      {R"({"op": "fetch", "user": "ann", "line_marker": "123456789"})", "line_marker"},
      {R"({"op": "retrace", "text": "a", "length": 2})", "length"},
      {R"({"op": "retrace", "points": [[1, 2]]})", "points"},
  };
  std::stringstream in;
  // The request added after this loop has no newline behind it, which checks that an unterminated
  // last line is served too.
  for (const auto& [line, prompt] : kCases) in << line << '\n';
  in << R"({"op": "cache_idle"})";
  std::stringstream out;
  host::RunBatch({}, in, out);

  std::string reply;
  // Replies are matched to requests by order alone, so even the empty line must be answered, or
  // each later comparison would be off by one.
  for (const auto& [line, prompt] : kCases) {
    std::getline(out, reply);
    EXPECT_EQ(Json::parse(reply),
              Json({{"ok", false}, {"error", {{"code", 17400}, {"prompt", prompt}}}}));
  }
  std::getline(out, reply);
  EXPECT_EQ(Json::parse(reply)["ok"], true);
  EXPECT_TRUE(Json::parse(reply)["micros"].is_number_unsigned());
}

TEST(Batch, PassesMembersOnUnderTheirNames) {
  const TestServer server(Catalog());
  EXPECT_EQ(server.Search("tea", {{"tag", 77}})["tag"], 77);
  // No record contains "kettle". With synonyms on, the entry in "same" leads from it to "pot",
  // which record 3 has.
  EXPECT_EQ(server.Ids("kettle"), IdList{});
  EXPECT_EQ(server.Ids("kettle", {{"variants", {"synonyms"}}}), IdList{3});
  EXPECT_EQ(server.Ids("茶", {{"columns", {"text", "kind"}}, {"column_operator", "*"}}),
            (IdList{1, 2}));
  // A database may be named with its owner before a dot, and a user given by number: ann, the
  // first user listed, is 1.
  EXPECT_EQ(server.Ids("pot", {{"databases", {"ann.shop"}}, {"user", 1}}), IdList{3});
  // The ids come in the reply to the search itself, without a fetch.
  EXPECT_EQ(server.Search("pot OR cup", {{"deliver_ids", true}})["ids"], Json::array({3}));
  EXPECT_EQ(ErrorOf(server.Search("tea", {{"user", "nobody"}})), YKE_NO_USER);
}

TEST(Batch, RepliesInUtf8WhateverTheDatabaseHolds) {
  const TestServer server(Catalog());
  const Json found = server.Search(
      "tea", {{"statistics", "SUM(price)"}, {"sort", "+price,+day,+kind"}, {"vector", true}});
  // The sum over all three hits is 2.5 + 10 - 1 = 11.5.
  EXPECT_EQ(found["values"], Json::array({11.5}));
  EXPECT_EQ(found["entries"][0]["name"], "shop");
  // Prices are compared as numbers although the keys are returned as text: as strings, "10" would
  // come before "2.5". The missing day becomes an empty key.
  EXPECT_EQ(
      server.Must(
          {{"op", "sort_keys"}, {"result", found["result"]}, {"first", 1}, {"count", 3}})["rows"],
      R"([{"position": 1, "keys": ["-1", "2021.02.03 04:05:06", "壶"]},
                {"position": 2, "keys": ["2.5", "2020.01.31", "茶"]},
                {"position": 3, "keys": ["10", "", "茶"]}])"_json);

  const auto classes = [&](const char* column, const char* member, const Json& value) {
    return server.Must({{"op", "classify"},
                        {"result", found["result"]},
                        {"column", column},
                        {member, value},
                        {"by_count", true}})["classes"];
  };
  // Counting puts 茶 first, though it was asked for second, and a value without records stays in
  // the list with 0.
  EXPECT_EQ(classes("kind", "values", {"杯", "茶"}),
            R"([{"value": "茶", "count": 2}, {"value": "杯", "count": 0}])"_json);
  // The dot has to match a whole character, which takes two bytes in gb18030; a match by bytes
  // would cut 茶 in half.
  EXPECT_EQ(classes("text", "regex", "绿."), R"([{"value": "绿茶", "count": 1}])"_json);
}

TEST(Batch, ReachesTheHistoryAndTheCache) {
  TestServer server(Catalog());
  const Json result = server.Search("tea", {{"history_mode", -1}})["result"];
  EXPECT_EQ(server.Must({{"op", "report"}, {"result", result}})["hits"], 3);
  EXPECT_EQ(server.Must({{"op", "check"}, {"result", result}})["result"], result);
  EXPECT_EQ(server.Must({{"op", "lock"}, {"result", result}})["count"], 3);
  server.Must({{"op", "unlock"}, {"result", result}});
  EXPECT_EQ(server.Must({{"op", "sort"}, {"result", result}, {"sort", "-price"}})["ordered"], 3);
  EXPECT_EQ(server.Fetch(server.Must({{"op", "resume"}, {"result", result}})["result"]).size(), 3U);

  const std::string history = server.Must({{"op", "history_dir"}})["path"];
  // The directory ends in a separator. Windows cannot stat a directory named so.
  EXPECT_EQ(std::filesystem::path(history).lexically_normal(),
            (server.home().path() / "HIST/1/1/").lexically_normal());
  // Without a result number this removes the user's whole history, directory included, so nothing
  // below may use the result found above.
  server.Must({{"op", "remove"}});
  EXPECT_FALSE(std::filesystem::exists(history));

  // A cache that cannot be had with so little memory is answered with 0 and not with an error; the
  // next call shows that the value need not equal the megabytes asked for.
  EXPECT_EQ(server.Must({{"op", "cache_start"}, {"megabytes", 1}})["value"], 0);
  EXPECT_EQ(server.Must({{"op", "cache_start"}, {"megabytes", 128}})["value"], 96);
  EXPECT_EQ(server.Must({{"op", "cache_load"}, {"database", "shop"}, {"column", "DATA"}})["value"],
            1);
  EXPECT_EQ(server.Fetch(server.Search("pot"))[0]["columns"][1]["text"], "壶");
  server.Must({{"op", "cache_shut"}});
  // Searching must go on from the files once the cache is gone.
  EXPECT_EQ(server.Ids("pot"), IdList{3});
}

}  // namespace
