// Word requests: the index words that a one-term query names, with their counts, as a result.
#include <gmock/gmock.h>

#include <map>

#include "support/test_server.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// The index of "body" holds apple 2/2, banana 2/2, cherry 3/3, date 1/2, elder 1/1, fig 2/2 and
// grape 1/1 (records/occurrences).
Json ShelfCatalog() {
  Json hints = Json::array();
  // These 150 words, w1000 to w1149, fill both the suggestions and the lexicon, enough to show
  // which of the two stops at 100.
  for (int i = 0; i < 150; ++i) hints.push_back({{"word", "w" + std::to_string(1000 + i)}});
  // Only date has two different counts in body, so it tells an order by records from one by
  // occurrences. bob is granted the column tag alone, and the view late leaves out record 1, which
  // is from 2001.
  return {
      {"config", {{"thesaurus", "terms"}}},
      {"users",
       R"([{"name": "ann"}, {"name": "bob", "grants": [{"on": "shelf", "columns": ["tag"]}]}])"_json},
      {"databases",
       Json::array(
           {{{"name", "shelf"},
             {"owner", "ann"},
             {"default_column", "body"},
             {"columns", R"([{"name": "body", "type": "text"},
                                     {"name": "tag", "type": "string"},
                                     {"name": "year", "type": "int32"}])"_json},
             {"records", R"([
                       {"body": "apple banana cherry", "tag": "red", "year": 2001},
                       {"body": "banana cherry date date", "tag": ["red", "green"], "year": 2005},
                       {"body": "cherry elder fig", "tag": "blue", "year": 2010},
                       {"body": "apple fig grape", "tag": "green", "year": 2015}])"_json}},
            {{"name", "terms"},
             {"owner", "ann"},
             {"kind", "thesaurus"},
             {"records", R"([{"word": "fruit", "NT": ["apple", "fig", "kiwi"]}])"_json}},
            {{"name", "hints"}, {"owner", "ann"}, {"kind", "suggestions"}, {"records", hints}},
            {{"name", "stops"},
             {"owner", "ann"},
             {"kind", "lexicon"},
             {"lexicon_kind", 8},
             {"records", hints}}})},
      {"views", R"([{"name": "late", "owner": "ann", "members": ["shelf"], "filter": "year >= 2005",
                     "default_column": "tag"}])"_json}};
}

// Each word of a result as "text records occurrences attribute".
std::vector<std::string> Words(const TestServer& server, const Json& request) {
  Json call = request;
  call["op"] = "words";
  // Only a missing database means shelf. An empty name is kept as given, for requests that go to a
  // dictionary alone.
  if (!call.contains("database")) call["database"] = "shelf";
  const Json report = server.Must(call);
  std::vector<std::string> words;
  // The result is fetched as the same user who made the request.
  const Json as_user = call.contains("user") ? Json{{"user", call["user"]}} : Json::object();
  for (const Json& record : server.Fetch(report, as_user)) {
    std::string line;
    for (const Json& column : record.at("columns")) {
      line += (line.empty() ? "" : " ") + column.at("text").get<std::string>();
    }
    words.push_back(line);
  }
  // Every request made through here also has its reported hits checked against the number of words
  // fetched.
  EXPECT_EQ(report.at("hits"), words.size()) << request;
  return words;
}

// Keeps what stands before the first space, the word itself, for cases where the counts do not
// matter.
std::vector<std::string> Texts(const TestServer& server, const Json& request) {
  std::vector<std::string> texts;
  for (const std::string& word : Words(server, request))
    texts.push_back(word.substr(0, word.find(' ')));
  return texts;
}

TEST(Words, AreFoundByEveryRelationListAndRange) {
  const TestServer server(ShelfCatalog());
  // NEAR starts at its word, or at the next one in order if the index lacks it: coconut would fall
  // between cherry and date, so two words from there are date and elder. In ?a% the question mark
  // stands for one character, which admits banana and date but not apple. A word repeated in a
  // list comes out once, at its first place.
  const std::pair<const char*, std::vector<std::string>> kCases[] = {
      {"cherry", {"cherry"}},
      {"c%", {"cherry"}},
      {"body = ?a%", {"banana", "date"}},
      {"body > cherry", {"date", "elder", "fig", "grape"}},
      {"body >= cherry", {"cherry", "date", "elder", "fig", "grape"}},
      {"body < cherry", {"apple", "banana"}},
      {"body <= cherry", {"apple", "banana", "cherry"}},
      {"body != cherry", {"apple", "banana", "date", "elder", "fig", "grape"}},
      {"fig, apple, fig", {"fig", "apple"}},  // as the walks find them
      {"banana TO date", {"banana", "cherry", "date"}},
      {"apple, elder TO fig", {"apple", "elder", "fig"}},
      {"NEAR(cherry, 3)", {"cherry", "date", "elder"}},
      {"NEAR(coconut, 2)", {"date", "elder"}},
      {"tag = %", {"blue", "green", "red"}},
  };
  for (const auto& [query, expected] : kCases) {
    EXPECT_THAT(Texts(server, {{"query", query}}), ElementsAreArray(expected)) << query;
  }
  EXPECT_THAT(Words(server, {{"query", "banana TO date"}}),
              ElementsAre("banana 2 2 0", "cherry 3 3 0", "date 1 2 0"));
}

// The words of a range are those whose records a search of the same range finds. A square bracket
// puts its bound between the two, and so not beyond them.
TEST(Words, OfBoundsAreThoseThatASearchMatches) {
  const TestServer server(ShelfCatalog());
  // Each year stands in one record and the ids rise with the years, so a list of years turns
  // directly into the id list expected of the search.
  const std::map<std::string, uint32_t> record_of_year = {
      {"2001", 1}, {"2005", 2}, {"2010", 3}, {"2015", 4}};
  // The same bracket has opposite effects in the two forms. BETWEEN[2001, 2010) takes in 2001 and
  // drops 2010, while BEYOND[2005, 2010) drops 2005 and takes in 2010, giving 2001, 2010 and 2015.
  const std::pair<const char*, std::vector<std::string>> kCases[] = {
      {"BETWEEN(2001, 2010)", {"2005"}},
      {"BETWEEN[2001, 2010]", {"2001", "2005", "2010"}},
      {"BETWEEN[2001, 2010)", {"2001", "2005"}},
      {"BETWEEN(2001, 2010]", {"2005", "2010"}},
      {"BEYOND(2005, 2010)", {"2001", "2005", "2010", "2015"}},
      {"BEYOND[2005, 2010]", {"2001", "2015"}},
      {"BEYOND[2005, 2010)", {"2001", "2010", "2015"}},
      {"BEYOND(2005, 2010]", {"2001", "2005", "2015"}},
  };
  for (const auto& [bounds, expected] : kCases) {
    const std::string query = std::string("year = ") + bounds;
    EXPECT_THAT(Texts(server, {{"query", query}}), ElementsAreArray(expected)) << query;
    IdList records;
    for (const std::string& year : expected) records.push_back(record_of_year.at(year));
    EXPECT_EQ(server.Ids(query), records) << query;
  }
}

TEST(Words, AreOrderedByNameRecordsOrOccurrences) {
  const TestServer server(ShelfCatalog());
  // HITS orders by records and FREQ by occurrences; a minus sign makes the order fall. Words with
  // equal counts stay in rising name order either way: -HITS gives cherry with 3, then apple,
  // banana and fig with 2. With 1 record and 2 occurrences, date is among the lowest under HITS
  // but in the middle group under FREQ.
  const std::pair<const char*, std::vector<std::string>> kCases[] = {
      {"NAME", {"apple", "banana", "cherry", "date", "elder", "fig", "grape"}},
      {"-name", {"grape", "fig", "elder", "date", "cherry", "banana", "apple"}},
      {"-HITS", {"cherry", "apple", "banana", "fig", "date", "elder", "grape"}},
      {"+HITS", {"date", "elder", "grape", "apple", "banana", "fig", "cherry"}},
      {"FREQ", {"elder", "grape", "apple", "banana", "date", "fig", "cherry"}},
      {"-FREQ", {"cherry", "apple", "banana", "date", "fig", "elder", "grape"}},
  };
  for (const auto& [order, expected] : kCases) {
    EXPECT_THAT(Texts(server, {{"query", "%"}, {"order", order}}), ElementsAreArray(expected))
        << order;
  }
}

TEST(Words, StopAtTheLimitAndStillSucceed) {
  const TestServer server(ShelfCatalog());
  // The limit cuts seven words to three, and the reported hits are then three as well.
  EXPECT_THAT(Texts(server, {{"query", "%"}, {"limit", 3}}),
              ElementsAre("apple", "banana", "cherry"));
  EXPECT_THAT(Texts(server, {{"query", "%"}, {"limit", 3}, {"order", "-HITS"}}),
              ElementsAre("cherry", "apple", "banana"));
  // The lexicon lists all 150 words. The suggestions stop at 100 though the request sets no limit,
  // and there a plain w finds longer words without a %.
  EXPECT_EQ(Texts(server, {{"query", "w%"}, {"database", "stops"}}).size(), 150U);
  EXPECT_EQ(Texts(server, {{"query", "w"}, {"database", "hints"}}).size(), 100U);
}

TEST(Words, ComeFromADictionaryWithOrWithoutADatabase) {
  const TestServer server(ShelfCatalog());
  // kiwi is listed under fruit but stands in no record of shelf, so it drops out here. Without a
  // database there is no index to compare with, and it stays.
  EXPECT_THAT(Words(server, {{"query", "NT(fruit)"}}), ElementsAre("apple 2 2 0", "fig 2 2 0"));
  EXPECT_THAT(Texts(server, {{"query", "NT(fruit)"}, {"database", ""}}),
              ElementsAre("apple", "fig", "kiwi"));
  // A plain word, unlike a dictionary term, has to be looked up in a database, and this request
  // names none.
  EXPECT_EQ(ErrorOf(server.Call({{"op", "words"}, {"query", "apple"}})), 17400);
}

TEST(Words, OfAFilteredViewAreThoseOfTheRecordsThatPassIt) {
  const TestServer server(ShelfCatalog());
  // Records 2, 3 and 4 pass the filter. red counts 1 although shelf has it in two records, because
  // record 1 is left out. The bare % runs over tag, the view's own default column.
  EXPECT_THAT(Words(server, {{"query", "%"}, {"database", "late"}}),
              ElementsAre("blue 1 1 0", "green 2 2 0", "red 1 1 0"));
}

TEST(Words, RefuseQueriesThatNameNoWords) {
  const TestServer server(ShelfCatalog());
  // A word request takes one term, so AND is refused, and so is != before a list. The raw strings
  // let a single backslash reach the query.
  const std::pair<const char*, int> kCases[] = {
      {"apple AND fig", 18570},     {"year = RANGE(2001, 2010)", 18541},
      {"NEAR(apple, 2x)", 18531},   {"body != apple, fig", 18540},
      {R"(fig, \ , apple)", 18500}, {R"(fig TO \ )", 18500}};
  for (const auto& [query, error] : kCases) {
    EXPECT_EQ(ErrorOf(server.Call({{"op", "words"}, {"database", "shelf"}, {"query", query}})),
              error)
        << query;
  }
  // bob's grant covers only tag, so body is refused to him while the same kind of request on tag
  // succeeds.
  EXPECT_EQ(ErrorOf(server.Call(
                {{"op", "words"}, {"user", "bob"}, {"database", "shelf"}, {"query", "body = a%"}})),
            18524);
  EXPECT_THAT(Texts(server, {{"query", "tag = %"}, {"user", "bob"}}),
              ElementsAre("blue", "green", "red"));
}

// Marked forms come right after their plain word, without the mark and with it as attribute.
TEST(Words, ListMarkedFormsAfterTheirPlainWord) {
  // The plain bill counts all three spellings, Bill, bill and BILL, in two records. Attribute 1
  // counts the two that begin with a capital. Mode 4 adds attribute 2, which here only BILL gets,
  // hence 1 record and 1 occurrence.
  const std::pair<int, std::vector<std::string>> kCases[] = {
      {1, {"bill 2 3 0", "bill 2 2 1", "bob 1 1 0", "bob 1 1 1"}},
      {4, {"bill 2 3 0", "bill 2 2 1", "bill 1 1 2", "bob 1 1 0", "bob 1 1 1"}}};
  for (const auto& [mode, expected] : kCases) {
    const Json body = {{"name", "body"}, {"type", "text"}, {"marked_forms", mode}};
    const TestServer server(
        Json{{"databases", Json::array({{{"name", "marked"},
                                         {"default_column", "body"},
                                         {"columns", Json::array({body})},
                                         {"records", R"([{"body": "Bill bill Bob"},
                                                                         {"body": "BILL ann"}])"_json}}})}});
    EXPECT_THAT(Words(server, {{"database", "marked"}, {"query", "b%"}}),
                ElementsAreArray(expected))
        << mode;
  }
}

// A word list is not an answer that the cache keeps for its request, whether it runs or not, and
// whether the query names a column, a view's filter or a dictionary.
TEST(Words, AreNeverKeptAsTheAnswerToTheirRequest) {
  constexpr int kNotKept = 65535;
  const TestServer server(ShelfCatalog());
  const Json requests[] = {{{"query", "body = a%"}},
                           {{"query", "tag = %"}, {"database", "late"}},
                           {{"query", "f%"}, {"database", "terms"}}};
  // The first round runs before the cache is started, the second with it on.
  for (const bool cache : {false, true}) {
    if (cache) server.Must({{"op", "cache_start"}, {"megabytes", 128}});
    for (Json request : requests) {
      request["op"] = "words";
      if (!request.contains("database")) request["database"] = "shelf";
      EXPECT_EQ(server.Must(request).at("cache_state"), kNotKept) << request << " " << cache;
    }
  }
  // Shuts the cache that the second round started, while the server is still there to take the
  // request.
  server.Must({{"op", "cache_shut"}});
}

}  // namespace
