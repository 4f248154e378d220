/*
 * Searches a small fixed catalog and checks what comes back: hits for each source, order of
 * records, rights, error codes with their prompts, and results that outlive a restart or an
 * eviction. Database, View and Catalog build the data, In names the sources of a request, and the
 * Retrieval tests compare the JSON replies of a TestServer. The Exports tests call the C functions
 * directly in the same process, so those that search need a living TestServer even where no line
 * uses it. They touch state of the whole process, such as the engine's start, the error hook and
 * the heard list, and so must clear or restore it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <system_error>
#include <tuple>

#include "history/report.h"
#include "order/sort_settings.h"
#include "support/test_server.h"

namespace {

using testing::ElementsAre;
using testing::Pair;

// Record i has the number i, "each", and "even" or "odd".
Json Database(const std::string& name, int records) {
  Json lines = Json::array();
  for (int i = 1; i <= records; ++i) {
    lines.push_back({{"body", i % 2 == 0 ? "each even" : "each odd"}, {"title", name}, {"n", i}});
  }
  // The order of the columns counts: body is column 1, title 2 and n 3, and the prompts of refused
  // searches name them by these numbers, as in "ann.d1(ColumnID:3)" for n. The title of every
  // record is the database's own name, so "title = d1" finds all of d1.
  return {{"name", name},
          {"owner", "ann"},
          {"default_column", "body"},
          {"columns",
           {{{"name", "body"}, {"type", "text"}},
            {{"name", "title"}, {"type", "text"}},
            {{"name", "n"}, {"type", "int32"}}}},
          {"records", lines}};
}

// Neither the members nor the filter need be usable: a member that cannot be opened or a filter
// that does not parse lets the server start all the same, and shows as an error only once the view
// is searched.
Json View(const std::string& name, const std::vector<std::string>& members,
          const std::string& filter = "") {
  return {{"name", name}, {"owner", "ann"}, {"members", members}, {"filter", filter}};
}

// The users differ in how they may read ann's databases: cy through the group staff, bob through a
// grant on one column of d1 and another on the view late, dee not at all. Ann's own history is
// short on purpose, 3 results, so that a few searches push one out.
Json Catalog() {
  Json broken = Database("broken", 1);
  broken["unusable"] = true;
  Json catalog = Json::parse(R"({"users": [
      {"name": "ann", "history": 3, "virtual_history": 9, "group": "staff"},
      {"name": "bob", "grants": [{"on": "d1", "columns": ["title"]}, {"on": "late"}]},
      {"name": "cy", "group": "staff", "shares_group": true},
      {"name": "dee"}]})");
  // Database di holds 4 * i records, from 4 in d1 to 28 in d7, so the hit counts tell the
  // databases apart. A search that names no source is answered from d1, which is why so many tests
  // expect 4 hits for "each" and records 2 and 4 for "even".
  for (int i = 1; i <= 7; ++i) {
    catalog["databases"].push_back(Database("d" + std::to_string(i), 4 * i));
  }
  catalog["databases"].push_back(broken);
  catalog["views"] = {View("late", {"d1", "d2"}, "n > 2"),
                      View("five", {"d3", "d4", "d5", "d6", "d7"}),
                      View("cut", {"d1", "broken", "d2"}), View("bad", {"d1"}, "(n")};
  return catalog;
}

// Takes the other options by value and adds the sources to them, replacing a "databases" entry
// already there. The order of the names is the order of the report's entries and of the fetched
// records.
Json In(const std::vector<std::string>& names, Json more = Json::object()) {
  more["databases"] = names;
  return more;
}

std::vector<std::pair<int, int>> HitsAndErrors(const Json& report) {
  std::vector<std::pair<int, int>> entries;
  for (const Json& entry : report.at("entries"))
    entries.emplace_back(entry["hits"], entry["error"]);
  return entries;
}

// A request for the exports themselves.
struct Request {
  // fields.databases points into this same object, so a copy of a Request would still read the
  // names of the one it was copied from. Change names in place, as the tests do, and keep
  // database_count in step with it.
  RequestDatabaseEntry names[2] = {{"d1", ""}, {"late", ""}};
  tagYKS_RetrieveDBRec fields{.user = 1,
                              .user_name = "ann",
                              .database_count = 2,
                              .databases = names,
                              .query = "even",
                              .history_mode = 1};

  kvo::Report Run() { return kvo::Report(YKF_RetrieveDBRecords(&fields, nullptr)); }
};

// A call through the server carries its prompt in the reply; after a direct call of an export it
// has to be taken from the last error, before another call can replace it.
std::string LastPrompt() { return kvo::SaveLastError().prompt; }

TEST(Retrieval, EachSourceHasOneEntryWithItsHitsOrItsError) {
  const TestServer server(Catalog());
  // Seven names give six entries, since D1 is d1 again whatever the case of its letters. The view
  // late has one even record above 2 in d1 (4) and three in d2 (4, 6, 8). The view cut stops at
  // its broken member: it keeps the 2 hits of d1 beside the error and never adds the 4 of d2. In
  // all 2 + 4 + 2 = 8.
  const Json report =
      server.Search("even", In({"d1", "nowhere", "D1", "late", "broken", "cut", "bad"}));
  EXPECT_THAT(HitsAndErrors(report), ElementsAre(Pair(2, 0), Pair(0, 18025), Pair(1 + 3, 0),
                                                 Pair(0, 18525), Pair(2, 18525), Pair(0, 18521)));
  EXPECT_EQ(report["hits"], 8);
  EXPECT_EQ(server.FetchIds(report["result"]), (IdList{2, 4, 4, 4, 6, 8, 2, 4}));

  Json stored = server.Call({{"op", "report"}, {"result", report["result"]}});
  // The time taken is the one field allowed to differ between the reply and the stored report, so
  // it is levelled before the two are compared whole.
  stored["micros"] = report["micros"];
  EXPECT_EQ(stored, report);
}

TEST(Retrieval, RefusesWhatCannotBeAnswered) {
  const TestServer server(Catalog());
  // Each case is a query, its options, the code and the prompt. When every source fails, the
  // request fails with the error of the first, here "nowhere" and not "broken". A missing right
  // names the column if the query reads one: "each" reads body, column 1, while "%" and DOCID read
  // none and name just the database.
  const std::vector<std::tuple<std::string, Json, int, std::string>> cases = {
      {"each", In({"nowhere", "broken"}), 18025, "nowhere"},
      {"each", In({"late"}, {{"databases_only", 1}}), 18025, "late"},
      {"each", {{"columns", std::string(32, 'c')}}, 17400, std::string(32, 'c')},
      {"each", {{"columns", "title body"}, {"column_operator", "&"}}, 18542, "&"},
      {"each", {{"relevance_word", " $NONE"}}, 18573, "$NONE"},
      {"each * (", Json::object(), 18520, ""},
      {"each", {{"statistics", "SUM(n"}}, 18514, "SUM(n"},
      {"each", {{"sort", "n -N"}, {"top", 2}}, 18535, "-N"},
      {"each", {{"sort", "nothing"}}, 18027, "NOTHING"},
      {"$$qzwprbkm$$_cache", Json::object(), 18899, "CACHE_DEBUG"},
      {"each", {{"user", "dee"}}, 18524, "ann.d1(ColumnID:1)"},
      {"%", {{"user", "dee"}}, 18524, "ann.d1"},
      {"DOCID > 1", {{"user", "dee"}}, 18524, "ann.d1"},
      {"n = 1", {{"user", "bob"}}, 18524, "ann.d1(ColumnID:3)"}};
  for (const auto& [query, options, code, prompt] : cases) {
    const Json reply = server.Search(query, options);
    EXPECT_EQ(reply["ok"], false) << reply;
    EXPECT_EQ(ErrorOf(reply), code) << query << options;
    EXPECT_EQ(PromptOf(reply), prompt) << query << options;
  }
  // None of them has used up a number or left a result.
  EXPECT_EQ(server.Call({{"op", "check"}, {"result", 1}})["ok"], false);
  // The number 1 is still free after all the refusals, so a failed search must not take a number
  // from the history.
  EXPECT_EQ(server.Search("each")["result"], 1);
}

TEST(Retrieval, RightsComeFromOwnersGroupsAndGrants) {
  const TestServer server(Catalog());
  // The user cy owns nothing and has no grant; the 4 hits in d1 come from sharing the group staff
  // with ann, the owner.
  EXPECT_EQ(server.Search("each", {{"user", "cy"}})["hits"], 4);
  // A one-word result is paged under the rights that found it.
  const Json granted = server.Search("title = d1", {{"user", "bob"}, {"sort", "RELEVANCE"}});
  EXPECT_EQ(granted["hits"], 4);
  EXPECT_EQ(server.Fetch(granted["result"], {{"user", "bob"}, {"trace", 4}}).size(), 4);
  // A grant on a view is enough for its members. Bob may not search d2 by name, yet through late
  // he finds records 3 and 4 of d1 and 3 to 8 of d2, though he has no grant of his own on body or
  // n.
  EXPECT_THAT(HitsAndErrors(server.Search("each", In({"d2", "late"}, {{"user", "bob"}}))),
              ElementsAre(Pair(0, 18524), Pair(2 + 6, 0)));
}

TEST(Retrieval, SevenDatabasesOnThreeThreadsGiveWhatTheyGiveOnNone) {
  // Runs twelve searches, three queries under four sets of options, and keeps each report with its
  // fetched records. The sources reach seven distinct databases, with d1 both inside cut and by
  // itself, so work that finishes in another order on several threads must still be put together
  // in the order of the request.
  const auto answers = [](uint32_t threads) {
    const TestServer server(Catalog(), threads);
    Json all = Json::array();
    for (const Json& options :
         {Json::object(), Json{{"sort", "-n"}, {"statistics", "SUM(n)"}},
          Json{{"sort", "n"}, {"top", 9}}, Json{{"sort", "RELEVANCE"}, {"top", 9}}}) {
      for (const char* query : {"even", "odd + n > 5", "%"}) {
        Json report = server.Search(query, In({"d2", "cut", "five", "d1"}, options));
        // Time differs from run to run and would break the comparison.
        report.erase("micros");
        all.push_back({report, server.Fetch(report["result"], {{"trace", 4}})});
      }
    }
    return all;
  };
  const Json expected = answers(0);
  // The hits of "even" without options: 4 in d2, 2 in cut before its broken member, 6 + 8 + 10 +
  // 12 + 14 = 50 in five, and 2 in d1. This shows that the reference answer holds real records
  // before the threaded one is held against it.
  EXPECT_EQ(expected[0][1].size(), 4 + 2 + 50 + 2);
  EXPECT_EQ(answers(3), expected);
}

// A view may have as many members as it has room for, and then no 0 ends them.
TEST(Retrieval, AFullViewSearchesEveryMember) {
  Json catalog = Json::parse(R"({"users": [{"name": "ann"}]})");
  std::vector<std::string> members;
  for (int i = 1; i <= YKS_VIEW_MEMBERS; ++i) {
    members.push_back("m" + std::to_string(i));
    // Only the last member gets a second record, and record 2 is the first even one. A single hit
    // for "even" therefore proves that the search came to the end of the view, and "odd" counts
    // every member once.
    catalog["databases"].push_back(Database(members.back(), i == YKS_VIEW_MEMBERS ? 2 : 1));
  }
  catalog["views"] = {View("everything", members)};
  const TestServer server(catalog, 3);
  const Json report = server.Search("even", In({"everything"}));
  EXPECT_EQ(report["hits"], 1);
  EXPECT_EQ(server.Search("odd", In({"everything"}))["hits"], YKS_VIEW_MEMBERS);
}

TEST(Retrieval, HitsBeyondTheResultLimitAreNotSorted) {
  Json catalog = Catalog();
  // With d1's 4 records, "even" (2 hits) stays under the limit of 3 and "each" (4 hits) goes over
  // it, while the extended limit of 4 just admits "each".
  catalog["config"] = {{"result_limit", 3}, {"extended_result_limit", 4}};
  const TestServer server(catalog);
  const auto order = [&](const char* query, Json options) {
    // emplace leaves a "sort" that the caller gave alone, so "-n" is only the default.
    options.emplace("sort", "-n");
    return server.FetchIds(server.Search(query, options));
  };
  EXPECT_EQ(order("even", Json::object()), (IdList{4, 2}));
  EXPECT_EQ(order("each", Json::object()), (IdList{1, 2, 3, 4}));
  // Sorted by n this would be 1, 2, 3, 4; the reverse shows that the sort was dropped and that an
  // incremental search then gives the latest records first. An order of "lifo" needs no sorting
  // and holds beyond the limit too.
  EXPECT_EQ(order("each", {{"sort", "n"}, {"incremental", 1}}), (IdList{4, 3, 2, 1}));
  EXPECT_EQ(order("each", {{"sort", "lifo"}}), (IdList{4, 3, 2, 1}));
  EXPECT_EQ(order("each", {{"extended_limit", 1}}), (IdList{4, 3, 2, 1}));
  EXPECT_EQ(order("each", {{"no_limits", 1}}), (IdList{4, 3, 2, 1}));
}

TEST(Retrieval, AnEvictedResultIsRunAgainAfterARestart) {
  TestServer server(Catalog());
  // The odd records above 2 are 3 in d1 and 3, 5 and 7 in d2, so the order by falling n is 7, 5,
  // 3, 3. The history mode of -1 is what lets this result be run again later.
  const Json first = server.Search("odd", In({"late"}, {{"history_mode", -1}, {"sort", "-n"}}));
  server.Restart();
  EXPECT_EQ(server.FetchIds(first), (IdList{7, 5, 3, 3}));
  // Three more searches take the numbers 2 to 4 and fill ann's history of 3, which drops result 1.
  // Resuming runs its search again as result 5, and from then on a check of 1 leads to 5. Result 4
  // was searched without that history mode, and resuming it is refused.
  for (int i = 0; i < 3; ++i) server.Search("each");
  EXPECT_EQ(ErrorOf(server.Call({{"op", "check"}, {"result", 1}})), 18518);
  EXPECT_EQ(server.Must({{"op", "resume"}, {"result", 1}})["result"], 5);
  EXPECT_EQ(server.Must({{"op", "check"}, {"result", 1}})["result"], 5);
  EXPECT_EQ(server.FetchIds(5), (IdList{7, 5, 3, 3}));
  EXPECT_EQ(server.Must({{"op", "lock"}, {"result", 5}})["count"], 4);
  EXPECT_EQ(ErrorOf(server.Call({{"op", "resume"}, {"result", 4}})), 18518);
}

// Words of one operand keep one blank between them, however many stood there, in every column type.
TEST(Retrieval, WordsOfAnOperandStaySeparate) {
  const TestServer server(Json::parse(R"({"users": [{"name": "ann"}], "databases": [{
      "name": "cars", "owner": "ann", "default_column": "body",
      "columns": [{"name": "body", "type": "text"}, {"name": "tag", "type": "string"}],
      "records": [{"body": "a red car", "tag": "red car"}, {"body": "redcar", "tag": "redcar"},
                  {"body": "car red", "tag": "car red"}]}]})"));
  // Were the blank lost, "red car" would turn into "redcar" and find record 2; were the order
  // lost, it would find record 3 as well. Quotes, runs of blanks, tabs and line breaks must all
  // come to the same operand.
  const std::vector<std::pair<std::string, IdList>> cases = {
      {"tag = red car", {1}}, {"tag = red   car", {1}},  {"tag = 'red car'", {1}},
      {"tag = redcar", {2}},  {"red car", {1}},          {"body = red  car", {1}},
      {"tag = car red", {3}}, {"tag = car \t red", {3}}, {"car\nred", {3}},
      {"car\tred", {3}},
  };
  for (const auto& [query, ids] : cases) {
    EXPECT_EQ(server.Ids(query, In({"cars"})), ids) << query;
  }
}

// In d1, records 2 and 4 are "each even", 1 and 3 "each odd", and every title is "d1".
TEST(Retrieval, ColumnListsSpreadATermOverTheirColumns) {
  const TestServer server(Catalog());
  // The sign before "=" joins the columns: "*" wants the term in all of them, "+" in any, "-" in
  // the first but not the second, "^" in just one. The column list reaches only the operand next
  // to it: in "title = d1 - odd" the word odd is looked for in body, or all four records would
  // stay.
  const std::vector<std::pair<std::string, IdList>> cases = {
      {"title, body *= d1", {}},
      {"title, body += d1", {1, 2, 3, 4}},
      {"title, body += d1 * even", {2, 4}},
      {"body, title -= each", {1, 2, 3, 4}},
      {"body, title -= even", {2, 4}},
      {"title, body -= each", {}},
      {"title, body ^= each", {1, 2, 3, 4}},
      {"title += %", {1, 2, 3, 4}},
      {"body = %", {1, 2, 3, 4}},
      {"title = d1 - odd", {2, 4}},
  };
  for (const auto& [query, ids] : cases) {
    EXPECT_EQ(server.Ids(query), ids) << query;
  }
  // Columns given as an option replace the default column, and without an operator a record counts
  // if any of them holds the word. "even" stands in no title, so "*" and title alone find nothing.
  for (const auto& [options, ids] : std::vector<std::pair<Json, IdList>>{
           {{{"columns", "title body"}}, {2, 4}},
           {{{"columns", "title body"}, {"column_operator", "*"}}, {}},
           {{{"columns", "title"}}, {}}}) {
    EXPECT_EQ(server.Ids("even", options), ids) << options;
  }
  const Json unknown = server.Search("nothing = x");
  EXPECT_EQ(ErrorOf(unknown), 18027);
  EXPECT_EQ(PromptOf(unknown), "nothing");
}

// Of ten records, "a" is in 6, "b" in 5, "c" in 2, "d" in 7 and "e" in 3; "tag" holds "a" in 6. A
// word in more than the request's share of the records of its index is left out, as if the query
// did not name it; one at the share is kept. An AND of words all left out is every record and
// restricts nothing, so that it is left out too, while a word without records still empties an
// AND; a query that is left out as a whole asks for nothing. An index without positions keeps all
// its words.
TEST(Retrieval, WordsInTooManyRecordsAreLeftOut) {
  Json records = Json::array();
  for (const char* body : {"a b d", "a b d", "a b d", "a b d", "a c d", "a c d", "b d", "e", "e",
                           "e"}) {
    // The size is read before the record is added, so the first six records get the tag "a".
    records.push_back({{"body", body}, {"tag", records.size() < 6 ? "a" : "z"}});
  }
  const TestServer server({{"users", {{{"name", "ann"}}}},
                           {"databases",
                            {{{"name", "words"},
                              {"owner", "ann"},
                              {"default_column", "body"},
                              {"columns",
                               {{{"name", "body"}, {"type", "text"}},
                                {{"name", "tag"}, {"type", "string"}}}},
                              {"records", records}}}}});
  // Each case is the percentage, no_limits, the query and the ids. At 50 the share is 5 of the ten
  // records: "a" (6) and "d" (7) go, "b" (5) stays. At 60 "a" is kept and "d" still goes. A
  // percentage of 0 sets no share, and no_limits lifts the one that was set.
  const std::tuple<int, int, std::string, IdList> cases[] = {
      {50, 0, "a", {}},
      {50, 0, "b", {1, 2, 3, 4, 7}},
      {50, 0, "a AND c", {5, 6}},
      {50, 0, "a OR c", {5, 6}},
      {50, 0, "a AND d", {}},
      {50, 0, "c AND (a AND d)", {5, 6}},
      {50, 0, "c AND (a AND nowhere)", {}},
      {50, 0, "tag = a", {1, 2, 3, 4, 5, 6}},
      {50, 1, "a", {1, 2, 3, 4, 5, 6}},
      {60, 0, "a", {1, 2, 3, 4, 5, 6}},
      {60, 0, "d", {}},
      {0, 0, "d", {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto& [percent, no_limits, query, ids] : cases) {
    EXPECT_EQ(server.Ids(query, {{"frequent_percent", percent}, {"no_limits", no_limits}}), ids)
        << query << " over " << percent << "%" << (no_limits ? " without limits" : "");
  }
}

TEST(Exports, NullRequestsAreToldApartByTheirMarks) {
  const TestServer server(Catalog());
  Request no_query;
  no_query.fields.query = nullptr;
  // Each call yields true if the export did not report failure, which is a null pointer, -1 or 0
  // depending on the export. All leave the same code, so only the mark in the prompt tells them
  // apart; a null query shares the mark of a null request.
  const std::vector<std::pair<std::function<bool()>, std::string>> calls = {
      {[] { return YKF_RetrieveDBRecords(nullptr, nullptr) != nullptr; }, "mark 5000"},
      {[&] { return no_query.Run() != nullptr; }, "mark 5000"},
      {[] { return YKF_RetrieveDBWords(nullptr) != nullptr; }, "mark 5001"},
      {[] { return YKF_ClassRetrievalResult(nullptr, nullptr) != nullptr; }, "mark 5003"},
      {[] { return YKF_SortRetrievalResult(nullptr, nullptr) != -1; }, "mark 5004"},
      {[] { return YKF_LockupRetrievalResult(nullptr) != -1; }, "mark 5005"},
      {[] { return YKF_GetRetrievalResult(nullptr) != 0; }, "mark 5100"},
      {[] { return YKF_RetrieveDBDirect(nullptr) != 0; }, "mark 5101"},
      {[] { return YKF_GetRetrievalSort(nullptr) != 0; }, "mark 5200"}};
  for (const auto& [call, mark] : calls) {
    EXPECT_FALSE(call()) << mark;
    EXPECT_EQ(Y_GetLastError(), 17400) << mark;
    EXPECT_EQ(LastPrompt(), mark);
  }
}

// The callbacks are plain function pointers and can capture nothing, so what they hear goes into
// this global. Clear it before each run, or the calls of the run before are counted too.
std::vector<std::pair<uint32_t, uint32_t>> heard;

TEST(Exports, TheHostHearsOfProgressOrTakesTheIdsItself) {
  const TestServer server(Catalog());
  Request request;
  request.fields.tag = 77;
  request.fields.progress = [](uint32_t hits, uint32_t ok)
                                Y_CALLBACK { heard.emplace_back(hits, ok); };
  heard.clear();
  EXPECT_EQ(request.Run()->tag, 77);
  // Progress is told once for each database searched, not for each source, and with that
  // database's own hits: 2 for d1, then 1 and 3 for the two members of late.
  EXPECT_THAT(heard, ElementsAre(Pair(2, 1), Pair(1, 1), Pair(3, 1)));

  request.fields.progress = nullptr;
  request.fields.deliver_ids = [](void*, uint32_t, uint32_t database, const uint32_t* ids,
                                  uint32_t count) Y_CALLBACK {
    for (uint32_t i = 0; i < count; ++i) heard.emplace_back(database, ids[i]);
    return 1;
  };
  heard.clear();
  const kvo::Report report = request.Run();
  // Ids that went to the host leave no stored result, hence the number 0, though the hits are
  // still counted. Record 4 of d1 comes twice, once for d1 and once through late; duplicates
  // between sources are not removed.
  EXPECT_EQ(report->result, 0);
  EXPECT_EQ(report->hits, 6U);
  EXPECT_THAT(heard, testing::UnorderedElementsAre(Pair(1, 2), Pair(1, 4), Pair(1, 4), Pair(2, 4),
                                                   Pair(2, 6), Pair(2, 8)));

  // A host that will take no more ids stops the search, which fails as interrupted.
  request.fields.deliver_ids = [](void*, uint32_t, uint32_t, const uint32_t*, uint32_t count)
                                   Y_CALLBACK {
                                     heard.emplace_back(0, count);
                                     return 0;
                                   };
  heard.clear();
  EXPECT_EQ(request.Run(), nullptr);
  EXPECT_EQ(Y_GetLastError(), YKE_INTERRUPTED);
  EXPECT_EQ(heard.size(), 1U);

  // Without a stored result, a source that fails fails the request, after the others' ids.
  request.fields.deliver_ids = [](void*, uint32_t, uint32_t database, const uint32_t*,
                                  uint32_t count) Y_CALLBACK {
    heard.emplace_back(database, count);
    return 1;
  };
  // The first source still succeeds, so the host has the 2 ids of d1 in hand by the time the
  // request fails. A host must be ready to discard ids it was given.
  request.names[1] = {"nowhere", ""};
  heard.clear();
  EXPECT_EQ(request.Run(), nullptr);
  EXPECT_EQ(Y_GetLastError(), 18025);
  EXPECT_EQ(LastPrompt(), "nowhere");
  EXPECT_THAT(heard, ElementsAre(Pair(1, 2)));
}

// What a start makes lives on for the process, so once the engine has started, only a bad argument
// can make a start fail; a failed start leaves nothing that a later one would take for done.
TEST(Exports, AFailedStartCanBeTriedAgain) {
  const TestServer server(Catalog());
  const uint32_t limits[YKS_AGE_LIMITS] = {1, 2, 3, 4, 5};
  YKF_FreeRetrieResource();
  // The missing limits make the start fail, and the second try must fail in the same way: a
  // success here would mean that the first had left the engine marked as started.
  EXPECT_EQ(YKF_InitRetrieResource(0.5F, nullptr), 0);
  EXPECT_EQ(Y_GetLastError(), 17400);
  EXPECT_EQ(YKF_InitRetrieResource(0.5F, nullptr), 0);
  EXPECT_EQ(YKF_InitRetrieResource(0.5F, limits), 1);
  EXPECT_EQ(server.Ids("even"), (IdList{2, 4}));

  // A start of a started engine changes nothing of what the first one settled.
  const uint32_t other_limits[YKS_AGE_LIMITS] = {9, 9, 9, 9, 9};
  EXPECT_EQ(YKF_InitRetrieResource(0.25F, other_limits), 1);
  // Each age class weighs the first start's 0.5 times the one before, from 1 down to 0.5^5 =
  // 0.03125; five limits part six classes. Had the second start counted, the second factor would
  // be 0.25.
  EXPECT_THAT(kvo::SortAgeClasses().factors, ElementsAre(1, 0.5, 0.25, 0.125, 0.0625, 0.03125));
  EXPECT_THAT(kvo::SortAgeClasses().limits, ElementsAre(1, 2, 3, 4, 5));
}

// Every export runs its work guarded: what the standard library throws becomes a failure with a
// code, never an exception that ends the host's process.
TEST(Exports, AnExceptionBecomesAFailureWithACode) {
  const std::vector<std::pair<std::function<bool()>, int32_t>> cases = {
      {[]() -> bool { throw std::bad_alloc(); }, 17001},
      {[]() -> bool { throw std::length_error("too long"); }, 17001},
      {[]() -> bool {
         throw std::system_error(std::make_error_code(std::errc::device_or_resource_busy));
       },
       17496},
      {[]() -> bool { throw std::bad_function_call(); }, 17496},
  };
  for (const auto& [work, code] : cases) {
    // Neighbouring cases share a code, so one left over from the case before could pass for the
    // expected one.
    Y_ClearError();
    EXPECT_FALSE(kvo::Guarded(false, work));
    EXPECT_EQ(Y_GetLastError(), code);
  }
}

// The error that the server's setting names is hooked only by a start that succeeds: a failed one
// leaves the host's own hook, and no hook into a library that may be unloaded next.
TEST(Exports, AFailedStartKeepsTheErrorHookItFound) {
  const TestServer server(Catalog());
  // putenv keeps the pointer and not a copy, so the text must be writable and outlive the test; a
  // local array would leave the environment pointing at a dead stack.
  static char trapped[] = "JXR_SERVER_ERR=17400x";
  static char untrapped[] = "JXR_SERVER_ERR=";
  static std::vector<int32_t> recorded;
  recorded.clear();
  Y_SetErrorHook([](int32_t code, uint32_t) Y_CALLBACK { recorded.push_back(code); });
  YKF_FreeRetrieResource();
  putenv(trapped);
  EXPECT_EQ(YKF_InitRetrieResource(0.5F, nullptr), 0);
  Y_SetLastError(18500, nullptr, __FILE__, __LINE__);
  // Both errors reached the test's own hook: 17400 from the failed start itself, 18500 from the
  // call after it.
  EXPECT_EQ(recorded, (std::vector<int32_t>{17400, 18500}));

  // The setting and the hook are undone before the start that succeeds, since that one would act
  // on the setting, and later tests run in this same process.
  putenv(untrapped);
  Y_SetErrorHook(nullptr);
  const uint32_t limits[YKS_AGE_LIMITS] = {1, 2, 3, 4, 5};
  EXPECT_EQ(YKF_InitRetrieResource(0.5F, limits), 1);
  EXPECT_EQ(server.Ids("even"), (IdList{2, 4}));
}

}  // namespace
