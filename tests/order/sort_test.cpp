/*
 * Sorting of results is checked here against orders that std::sort gives the same goods, or
 * against short lists worked out by hand. Most tests search once, send "sort" with the number of
 * that result and read the records back, so a sort acts on whatever order the last one left. Tests
 * with the SortPaths parameter run with 0 and with 3 threads and must give the same order both
 * ways. A hook on the file calls makes a chosen call fail, to show that a failed sort keeps the
 * old order and leaves no files. Further tests cover refused columns, relevance weights, the time
 * limit and the memory budget.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "order/order.h"
#include "order/sort_settings.h"
#include "shop.h"

namespace {

using testing::ElementsAre;

// The list must have at least `count` hits, since a longer size would fill it up with hits of
// database 0 and id 0.
Hits First(Hits hits, size_t count) {
  hits.resize(count);
  return hits;
}

// Sorts in every way there is; all must give the order of std::sort.
void ExpectOrder(const TestServer& server, const std::string& query, const std::string& keys,
                 const Hits& expected) {
  SCOPED_TRACE(query + " by " + keys);
  const Json report = server.Search(query, InEvery());
  // Read before the first sort, because the sorts below replace the order of this same result.
  const Hits stored = HitsOf(server, report);
  const auto sort = [&](const Json& more) {
    const Json reply = server.Must(Request("sort", report, With({{"sort", keys}}, more)));
    const Hits hits = HitsOf(server, report);
    // Under "sort_limit" this is still the whole result and not just its sorted head.
    EXPECT_EQ(reply["ordered"], hits.size());
    return hits;
  };
  EXPECT_EQ(sort({{"top", 70}}), First(expected, 70));
  // The sort before this one cut the result to 70 records, so a full sort must also bring the
  // others back.
  EXPECT_EQ(sort(Json::object()), expected);

  // Under a sort limit of 25 the best 25 come first, and the remaining records follow in stored
  // order.
  Hits head_then_stored = First(expected, 25);
  const std::set<Hit> head(head_then_stored.begin(), head_then_stored.end());
  std::copy_if(stored.begin(), stored.end(), std::back_inserter(head_then_stored),
               [&](const Hit& hit) { return !head.contains(hit); });
  EXPECT_EQ(sort({{"sort_limit", 25}}), head_then_stored);

  const Json best = server.Search(query, InEvery({{"sort", keys}, {"top", 70}}));
  // The search still reports how many records it found, though it delivers no more than 70.
  EXPECT_EQ(best["hits"], expected.size());
  EXPECT_EQ(HitsOf(server, best), First(expected, 70));
}

struct SortPaths : testing::TestWithParam<uint32_t> {};
INSTANTIATE_TEST_SUITE_P(Threads, SortPaths, testing::Values(0, 3));

TEST_P(SortPaths, EveryKeyTypeSortsAsItsValuesDo) {
  const Shops shops = MakeShops({300, 1900, 40, 500});
  const TestServer server(shops.catalog, GetParam());
  // Several columns hold the same value in different types, so one order checks them all: "large"
  // is "amount" times 10^12, beyond 32 bits, and "single" and "exact" repeat "price". Prices are
  // multiples of 0.25 and fit a float exactly. A comma and a semicolon both separate keys. Goods
  // without a value come last in either direction.
  const std::vector<std::pair<std::string, std::vector<GoodOrder>>> cases = {
      {"amount", {By(&Good::amount, 1)}},
      {"-large", {By(&Good::amount, -1)}},
      {"-price", {By(&Good::price, -1)}},
      {"+single", {By(&Good::price, 1)}},
      {"-exact", {By(&Good::price, -1)}},
      {"-name", {By(&Good::name, -1)}},
      {"-day, name; -amount", {By(&Good::day, -1), By(&Good::name, 1), By(&Good::amount, -1)}}};
  for (const auto& [keys, order] : cases) {
    ExpectOrder(server, "red", keys, HitsOf(Sorted(RedOnes(shops.goods), order)));
  }
  for (const char* query : {"%", "red + blue"}) {
    ExpectOrder(server, query, "day", HitsOf(Sorted(shops.goods, {By(&Good::day, 1)})));
  }
}

// Every red record has the same text, and so the same score.
TEST_P(SortPaths, EqualScoresFallToTheRecordAndThenToTheDatabase) {
  const Shops shops = MakeShops({300, 1900, 40, 500});
  const TestServer server(shops.catalog, GetParam());
  // Without keys, Sorted puts the higher record id first, and of equal ids the one in the lower
  // shop.
  ExpectOrder(server, "red", "RELEVANCE", HitsOf(Sorted(RedOnes(shops.goods), {})));
}

TEST_P(SortPaths, ALargeResultIsMergedInPartsAndCutToALargeTop) {
  const Shops shops = MakeShops({9000, 7000, 8000});
  const TestServer server(shops.catalog, GetParam());
  const Hits expected = HitsOf(Sorted(shops.goods, {By(&Good::amount, -1)}));
  const Json report = server.Search("goods", InEvery({{"sort", "-amount"}}));
  EXPECT_EQ(HitsOf(server, report), expected);
  // Of 24000 records 3429 are deleted, which leaves 20571, so a top of 17000 really cuts the
  // result.
  server.Must(Request("sort", report, {{"sort", "-amount"}, {"top", 17000}}));
  EXPECT_EQ(HitsOf(server, report), First(expected, 17000));
}

// The hook is a plain function without an argument for the test's own data, so what it shares with
// CallFailingAt is global. The counters are atomic because sorting threads make file calls too;
// `failing_call` is written before the hook is set and only read by it.
std::atomic<int> file_calls;
int failing_call;
std::atomic<int> files_created;
constexpr int kNoCall = -1;
std::atomic<int> failed_call;

// Returns 1 to let a call go ahead and 0 to make it fail. Calls are counted from 1, so a
// `failing_call` of 0 matches none.
int CountFileCall(Y_FileCall call, const char*) {
  files_created += call == Y_FILE_CALL_CREATE;
  if (++file_calls != failing_call) return 1;
  failed_call = call;
  return 0;
}

// The reply to a request whose n-th file call fails; none does when n is 0.
Json CallFailingAt(const TestServer& server, const Json& request, int n) {
  file_calls = files_created = 0;
  failed_call = kNoCall;
  failing_call = n;
  Y_SetFileHook(CountFileCall);
  const Json reply = server.Call(request);
  // Without the hook, the searches and sorts that follow are neither counted nor made to fail, and
  // `file_calls` keeps the number for this request.
  Y_SetFileHook(nullptr);
  return reply;
}

std::set<std::filesystem::path> HistoryFiles(const TestServer& server) {
  const std::filesystem::directory_iterator files(HistoryDirectory(server));
  return {begin(files), end(files)};
}

TEST_P(SortPaths, RunFilesGiveTheSameOrderAndNeverStay) {
  const Shops shops = MakeShops({5000, 5000});
  const TestServer server(shops.catalog, GetParam());
  // Keys without values make each entry large, so that few records fill the memory many times.
  std::string keys = "price";
  // The columns "none0" to "none899" do not exist; "tolerate_missing" lets the sort accept them as
  // keys without values.
  for (int i = 0; i < 900; ++i) keys += ",none" + std::to_string(i);
  const Json report = server.Search("goods", InEvery());
  const Json request = Request("sort", report, {{"sort", keys}, {"tolerate_missing", 1}});
  const auto files = HistoryFiles(server);

  ASSERT_EQ(ErrorOf(CallFailingAt(server, request, 0)), 0);
  // Shows that the sort did go through files; if it all fitted in memory, the checks below would
  // prove nothing.
  EXPECT_GE(files_created, 10);
  // Copied now, because the next CallFailingAt resets the counter.
  const int calls = file_calls;
  EXPECT_EQ(HitsOf(server, report), HitsOf(Sorted(shops.goods, {By(&Good::price, 1)})));

  // The reversed stored order differs from the order by price, so a sort that fails halfway cannot
  // be mistaken for one that left the order alone.
  server.Must(Request("sort", report, {{"sort", "LIFO"}}));
  const Hits before = HitsOf(server, report);
  // Failures early, midway and late in the sort: with 80 calls, these are the 10th, the 40th and
  // the 70th.
  for (const int n : {calls / 8, calls / 2, calls * 7 / 8}) {
    // On several threads the n-th call may be any, also one whose failure does no harm.
    const bool failed = ErrorOf(CallFailingAt(server, request, n)) != 0;
    EXPECT_TRUE(failed || failed_call == Y_FILE_CALL_CLOSE) << n << " " << failed_call;
    EXPECT_EQ(HistoryFiles(server), files);
    // If the sort succeeded in spite of the failed call, the reversed order is set again, so the
    // next line and the next round start alike.
    if (!failed) server.Must(Request("sort", report, {{"sort", "LIFO"}}));
    EXPECT_EQ(HitsOf(server, report), before);
  }
}

TEST(Sort, WhicheverFileCallFailsTheOrderAndItsKeysStayTogether) {
  const TestServer server(Catalog({ValueDatabase("d", "int32", {20, 30, 10})}));
  const Json report = server.Search("goods");
  // Goes on as long as the last run reached the call that was to fail. With 12 calls in a request
  // the runs are 1 to 13: the 13th counts 12 calls, none fails, and the loop ends.
  for (int n = 1; n == 1 || file_calls >= n - 1; ++n) {
    SCOPED_TRACE(n);
    // Each run starts from ascending order with its keys stored, whatever the run before it left.
    server.Must(Request("sort", report, {{"sort", "v"}, {"vector", 1}}));
    const auto files = HistoryFiles(server);
    const Json request = Request("sort", report, {{"sort", "-v"}, {"vector", 1}});
    if (ErrorOf(CallFailingAt(server, request, n)) != 0) {
      // After a failure both the order and the keys must be the old ones; new keys beside old
      // records would be a mix of two sorts.
      EXPECT_THAT(server.FetchIds(report), ElementsAre(3, 1, 2));
      EXPECT_THAT(KeyRows(server, report), ElementsAre("1|10", "2|20", "3|30"));
      EXPECT_EQ(HistoryFiles(server), files);
    } else {
      // Only closing a file after all was written, or tidying up after the new order was stored,
      // may fail without harm.
      EXPECT_THAT(failed_call.load(),
                  testing::AnyOf(kNoCall, Y_FILE_CALL_CLOSE, Y_FILE_CALL_DELETE));
      EXPECT_THAT(server.FetchIds(report), ElementsAre(2, 1, 3));
      EXPECT_THAT(KeyRows(server, report), ElementsAre("1|30", "2|20", "3|10"));
    }
  }
}

IdList SortedIds(const TestServer& server, const std::string& keys,
                 const Json& more = Json::object(), const std::string& query = "goods") {
  return server.FetchIds(server.Search(query, With({{"sort", keys}}, more)));
}

TEST(Sort, MalformedKeysAreRefusedAndLeaveTheOrder) {
  const TestServer server(MakeShops({9}).catalog);
  const Json report = server.Search("goods", {{"sort", "price"}});
  const IdList before = server.FetchIds(report);
  // The prompt names the refused key in capitals. A period in brackets needs a date column and a
  // minus sign, so "-name(1D)" and "+day(1D)" fail. A repeated key is found whatever its case and
  // sign: "Day,-day" has "-DAY" as its second.
  const std::tuple<const char*, int, const char*> cases[] = {
      {"day,-", 18534, "-"},
      {"-(1D)", 18534, "-(1D)"},
      {"-day)", 18534, "-DAY)"},
      {"+day(1D)", 18534, "+DAY(1D)"},
      {"-day(1)", 18534, "-DAY(1)"},
      {"-day(1D:)", 18534, "-DAY(1D:)"},
      {"-day(1D)x", 18534, "-DAY(1D)X"},
      {"-name(1D)", 18534, "-NAME(1D)"},
      {"relevance,day,+relevance", 18535, "+RELEVANCE"},
      {"Day,-day", 18535, "-DAY"},
      {"blob", 18536, "BLOB"},
      {"nothing", 18027, "NOTHING"}};
  for (const auto& [keys, code, prompt] : cases) {
    const Json reply = server.Call(Request("sort", report, {{"sort", keys}}));
    EXPECT_EQ(ErrorOf(reply), code) << keys;
    EXPECT_THAT(PromptOf(reply), testing::HasSubstr(prompt));
    EXPECT_EQ(server.FetchIds(report), before);
  }
}

TEST(Sort, WithoutKeysTheStoredOrderComesBackOrItsReverse) {
  const TestServer server(Catalog({ValueDatabase("d", "int32", {20, 30, 10})}));
  const Json report = server.Search("goods");
  const IdList stored = server.FetchIds(report);
  // "*v" only weighs the relevance; with no relevance among the keys it orders nothing, just as an
  // empty list does.
  for (const std::string keys : {"", "*v", "lifo"}) {
    // Cuts the result to one record and stores its keys, so the sort without keys has to bring
    // back the other two records and drop the keys, which 18533 then confirms.
    server.Must(Request("sort", report, {{"sort", "v"}, {"top", 1}, {"vector", 1}}));
    EXPECT_EQ(server.Must(Request("sort", report, {{"sort", keys}}))["ordered"], 0);
    EXPECT_EQ(server.FetchIds(report), keys == "lifo" ? IdList({3, 2, 1}) : stored);
    EXPECT_EQ(ErrorOf(server.Call(Request("sort_keys", report, {{"first", 1}, {"count", 1}}))),
              18533);
  }
}

TEST(Sort, AResultBeyondTheResultLimitIsNotSorted) {
  Json catalog = Catalog({ValueDatabase("d", "int32", {20, 30, 10})});
  catalog["config"]["result_limit"] = 2;
  const TestServer server(catalog);
  const Json report = server.Search("goods");
  const IdList stored = server.FetchIds(report);
  // Three records exceed the limit of two. The request still succeeds, but it reports 0 ordered
  // records and the order stays.
  EXPECT_EQ(server.Must(Request("sort", report, {{"sort", "v"}}))["ordered"], 0);
  EXPECT_EQ(server.FetchIds(report), stored);
}

// "v" is refused to bob and "w" is not. By -v the order is 2 1 3, by -w 3 1 2, and when no key
// tells two records apart the higher record id comes first.
TestServer ServerWithARefusedColumn(uint32_t threads) {
  const Json records = {{{"v", 20}, {"w", 2}}, {{"v", 30}, {"w", 1}}, {{"v", 10}, {"w", 3}}};
  return TestServer(
      Catalog({Database("d", Columns({{"v", "int32"}, {"w", "int32"}}), records)}, {"body", "w"}),
      threads);
}

// Searches whose sort runs only as the result is read, page by page.
const std::vector<Json> kSortsOnReading = {{{"incremental", 1}, {"top", 1}},
                                           {{"limit_records", 1}, {"record_limit", 2}}};

// An order would tell the values of the column, so the sort is refused, after a search and on its
// own, whether the key orders or weighs.
TEST_P(SortPaths, AColumnThatTheUserMayNotReadIsRefused) {
  const TestServer server = ServerWithARefusedColumn(GetParam());
  // Access is granted to the database and to the view separately, so both ways to the column are
  // tried.
  for (const std::string source : {"d", "every"}) {
    const Json bob = {{"user", "bob"}, {"databases", {source}}};
    const auto ids = [&](const Json& report) {
      // Reads "body" alone, since bob may not read "v" and a fetch of it is not what is tested.
      return server.FetchIds(report, With(bob, {{"columns", "body"}}));
    };
    for (const int top : {0, 3}) {
      for (const std::string keys : {"v", "-w;v", "relevance;*v"}) {
        EXPECT_EQ(ErrorOf(server.Search("goods", With(bob, {{"sort", keys}, {"top", top}}))), 18524)
            << source << " by " << keys << " top " << top;
      }
      EXPECT_THAT(ids(server.Search("goods", With(bob, {{"sort", "w"}, {"top", top}}))),
                  ElementsAre(2, 1, 3));
    }
    const Json report = server.Search("goods", bob);
    for (const Json& more : {Json::object(), Json{{"top", 2}}, Json{{"vector", 1}}}) {
      const Json sort = With(Request("sort", report, {{"user", "bob"}, {"sort", "v"}}), more);
      EXPECT_EQ(ErrorOf(server.Call(sort)), 18524) << source << more;
    }
    // The refused sorts must leave the result usable: by a column that bob may read it can still
    // be sorted.
    const Json sort = Request("sort", report, {{"user", "bob"}, {"sort", "-w"}});
    EXPECT_EQ(server.Must(sort)["ordered"], 3);
    EXPECT_THAT(ids(report), ElementsAre(3, 1, 2));
  }
}

TEST_P(SortPaths, ASearchWhoseSortWaitsForTheReadingRefusesAtOnce) {
  const TestServer server = ServerWithARefusedColumn(GetParam());
  for (const std::string source : {"d", "every"}) {
    const Json bob = {{"user", "bob"}, {"databases", {source}}};
    for (const Json& later : kSortsOnReading) {
      for (const std::string keys : {"-v", "-w;v", "relevance;*v"}) {
        // The error has to come from the search itself, not from the first page read later.
        EXPECT_EQ(ErrorOf(server.Search("goods", With(With(bob, later), {{"sort", keys}}))), 18524)
            << source << " by " << keys << later;
      }
      const Json readable = server.Search("goods", With(With(bob, later), {{"sort", "-w"}}));
      // A top of 1 and a record limit of 2 are both below the three records, yet reading must go
      // on to deliver all three in order.
      EXPECT_THAT(server.FetchIds(readable, {{"user", "bob"}, {"columns", "body"}}),
                  ElementsAre(3, 1, 2))
          << source << later;
      // The owner may sort by "v" in the same way, so the refusal above is due to the column and
      // not to the kind of search.
      const Json owner =
          server.Search("goods", With(With(later, {{"databases", {source}}}), {{"sort", "-v"}}));
      EXPECT_THAT(server.FetchIds(owner), ElementsAre(2, 1, 3)) << source << later;
    }
  }
}

TEST_P(SortPaths, AKeyOnARefusedColumnStaysWithoutValuesWhenTheCallerKeepsPositions) {
  const TestServer server = ServerWithARefusedColumn(GetParam());
  for (const std::string source : {"d", "every"}) {
    const Json bob = {{"user", "bob"}, {"databases", {source}}, {"keep_positions", 1}};
    const auto ids = [&](const Json& report) {
      return server.FetchIds(report, {{"user", "bob"}, {"columns", "body"}});
    };
    for (const Json& how : {Json::object(), Json{{"top", 3}}, kSortsOnReading[0]}) {
      // With "keep_positions" the key "-v" stays in the list but has no values, so "-w" decides
      // and gives 3 1 2. Had the values of "v" been used, the order would be 2 1 3.
      const Json report = server.Search("goods", With(With(bob, how), {{"sort", "-v;-w"}}));
      EXPECT_THAT(ids(report), ElementsAre(3, 1, 2)) << source << how;
      // The weight column of the relevance is refused too: every record weighs the same.
      const Json weighed = server.Search("goods", With(With(bob, how), {{"sort", "relevance;*v"}}));
      EXPECT_THAT(ids(weighed), ElementsAre(3, 2, 1)) << source << how;
    }
    const Json report = server.Search("goods", {{"user", "bob"}, {"databases", {source}}});
    const Json classify =
        Request("classify", report,
                {{"user", "bob"}, {"column", "body"}, {"class_order", 1}, {"sort", "-v;-w"}});
    // The keys that sort the records within the classes are checked for access as well, not just
    // the classified column.
    EXPECT_EQ(ErrorOf(server.Call(classify)), 18524) << source;
    EXPECT_THAT(server.Must(With(classify, {{"keep_positions", 1}}))["classes"],
                testing::SizeIs(1));
    EXPECT_THAT(ids(report), ElementsAre(3, 1, 2)) << source;
    // Brings back the stored order, so that the check after the next sort cannot pass on the order
    // left by the classification.
    server.Must(Request("sort", report, {{"user", "bob"}, {"sort", ""}}));
    EXPECT_THAT(ids(report), ElementsAre(1, 2, 3)) << source;

    const Json sort =
        Request("sort", report, {{"user", "bob"}, {"sort", "-v;-w"}, {"keep_positions", true}});
    EXPECT_EQ(server.Must(With(sort, {{"vector", 1}}))["ordered"], 3);
    EXPECT_THAT(ids(report), ElementsAre(3, 1, 2)) << source;
    const Json rows = server.Must(
        Request("sort_keys", report, {{"user", "bob"}, {"first", 1}, {"count", 3}}))["rows"];
    ASSERT_EQ(rows.size(), 3);
    for (int at = 0; at < 3; ++at) {
      // The refused key keeps its place as an empty string and the values of "w" follow it: "3",
      // "2", "1". The caller can still match keys to what it asked for by position.
      EXPECT_EQ(rows[at]["keys"], Json({"", std::to_string(3 - at)})) << source;
    }
    EXPECT_EQ(ErrorOf(server.Call(With(sort, {{"keep_positions", false}}))), 18524) << source;
  }
  // For the owner the weights do count, which shows that the equal weights above came from the
  // refusal.
  const Json weighed_by_owner = server.Search("goods", InEvery({{"sort", "relevance;*v"}}));
  EXPECT_THAT(server.FetchIds(weighed_by_owner), ElementsAre(2, 1, 3));
}

TEST(Sort, DeletedRecordsHaveNoValues) {
  const TestServer server(Catalog({ValueDatabase("d", "int32", {20, 30, 10})}));
  const Json report = server.Search("goods + any");
  // Deleted after the search, record 2 is still in the result. Its 30 would put it first, but
  // without a value it goes last.
  server.Must({{"op", "delete"}, {"database", "d"}, {"ids", {2}}});
  server.Must(Request("sort", report, {{"sort", "-v"}}));
  EXPECT_THAT(server.FetchIds(report), ElementsAre(1, 3, 2));
}

TEST(Sort, TextsCompareWithoutPunctuationAndByTheirFirst255Bytes) {
  const std::string start(255, 'x');
  const Json texts = {"a-c", "a.b", "ab", "B", "?!", start + "a", start + "b", "a\nz"};
  const TestServer server(Catalog({ValueDatabase("d", "text", texts)}));
  // "ab" and "a.b" compare as equal, and so do the two long texts, which differ only in byte 256;
  // the higher id then comes first. "?!" has nothing left to compare and goes last. "B" precedes
  // the small letters, until "lower_case" moves it behind "a-c".
  EXPECT_THAT(SortedIds(server, "v"), ElementsAre(4, 8, 3, 2, 1, 7, 6, 5));
  EXPECT_THAT(SortedIds(server, "v", {{"lower_case", 1}}), ElementsAre(8, 3, 2, 1, 4, 7, 6, 5));
}

TEST_P(SortPaths, TypesThatDifferBetweenDatabasesCompareByValue) {
  const TestServer server(
      Catalog({ValueDatabase("d0", "int32", {3, nullptr, -7}),
               ValueDatabase("d1", "double", {2.5, 10, -7.25}),
               ValueDatabase("d2", "decimal", {"2.4", "9007199254740992.5", "-7.1"}),
               ValueDatabase("d3", "int64", {9007199254740993, 9007199254740992}),
               Database("d4", Columns({}), Json::array({Json::object()})),
               ValueDatabase("d5", "string", {"abc"})}),
      GetParam());
  // The values ascend from -7.25, -7.1 and -7 to the string, which follows the numbers.
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so comparing all values as doubles
  // would confuse the last three numbers.
  const Hits ascending = {{1, 3}, {2, 3}, {0, 3}, {2, 1}, {1, 1}, {0, 1},
                          {1, 2}, {3, 2}, {2, 2}, {3, 1}, {5, 1}};
  for (const int top : {0, 13}) {
    for (const std::string keys : {"v", "-v"}) {
      Hits expected = keys == "v" ? ascending : Hits(ascending.rbegin(), ascending.rend());
      // Records without a value, in "d0" and in "d4", which lacks the column, stay at the end in
      // both directions. Reversing the whole list would bring them to the front.
      expected.insert(expected.end(), {{0, 2}, {4, 1}});
      const Json report = server.Search("goods", InEvery({{"sort", keys}, {"top", top}}));
      EXPECT_EQ(HitsOf(server, report), expected) << keys << top;
    }
  }
}

// Noon on 30 June 2020 in Greenwich, for as long as this lives.
struct FixedClock {
  FixedClock() {
    Y_SetClock([] { return int64_t{1'593'518'400}; });
  }
  // Runs at the end of the scope even when a test returns early, so no later test keeps the fixed
  // time.
  ~FixedClock() { Y_SetClock(nullptr); }
};

TEST(Sort, DatesInOneBucketFallToTheNextKey) {
  const FixedClock clock;
  const TestServer server(Catalog({Database("d", Columns({{"day", "date"}, {"n", "int32"}}), R"([
      {"day": "2020.06.30", "n": 2}, {"day": "2020.06.29", "n": 1}, {"n": 0},
      {"day": "2020.06.26", "n": 2}, {"day": "2020.06.25", "n": 1},
      {"day": "2020.06.01", "n": 2}, {"day": "1999.01.01", "n": 1}])"_json)}));
  // The periods cut the days into buckets, counted back from noon on 30 June: records 1 and 2 are
  // within 72 hours, 4 and 5 within a week, 6 and 7 older. Inside a bucket "n" decides, so 2
  // precedes 1 although it is a day older. Record 3 has no day and goes last despite its "n" of 0.
  EXPECT_THAT(SortedIds(server, "-day(1w:72h),n"), ElementsAre(2, 1, 5, 4, 7, 6, 3));
}

TEST(Sort, ModifiersChangeTheRelevance) {
  const FixedClock clock;
  const Json columns =
      Columns({{"times", "int32"}, {"instead", "double"}, {"day", "date"}, {"note", "string"}});
  const TestServer server(Catalog({Database("d", columns, R"([
      {"body": "a b c", "day": "1990.01.01", "times": 1, "instead": 0.5},
      {"body": "a b", "day": "2020.06.30", "times": 4},
      {"body": "a", "day": "2020.06.30", "times": 5, "instead": 2.5}])"_json)}));
  const auto keys = [&](const std::string& sort, int top) {
    return KeyRows(
        server, server.Search("a + b + c",
                              {{"sort", sort}, {"top", top}, {"ranking_mode", 1}, {"vector", 1}}));
  };
  for (const int top : {0, 2}) {
    const auto expect = [&](const std::string& sort, std::vector<std::string> rows) {
      // With a top of 2, keys are stored for the two records delivered and no more.
      if (top != 0) rows.resize(2);
      EXPECT_EQ(keys(sort, top), rows) << sort;
    };
    expect("relevance,*note", {"1|3", "2|2", "3|1"});
    expect("+relevance", {"1|1", "2|2", "3|3"});
    expect("#relevance", {"1|3", "2|2", "3|1"});
    // An integer column multiplies the relevance: record 2 has 2 * 4 = 8, record 3 has 1 * 5 and
    // record 1 has 3 * 1. Only the first weight takes effect, so "*instead" changes nothing. The
    // last key shows "times" itself.
    expect("relevance,*times,*instead,times", {"1|8|4", "2|5|5", "3|3|1"});
    // A column of doubles replaces the relevance instead of multiplying it: 2.5 for record 3 and
    // 0.5 for record 1. Record 2 has no value there and keeps its relevance of 2.
    expect("*instead,-relevance", {"1|2.5", "2|2", "3|0.5"});
  }
  const uint32_t limits[] = {10, 20, 30, 40, 50};
  kvo::SortAgeClassesSet(0.5, limits);
  // Record 1, from 1990, lies beyond all five limits, and each halves its relevance: 3 * 0.5^5 =
  // 0.09375. The two recent records keep 2 and 1.
  EXPECT_THAT(keys("relevance,*day", 0), ElementsAre("1|2", "2|1", "3|0.09375"));
}

TEST(Sort, AResultThatIsRunAgainKeepsItsLastSort) {
  const TestServer server(Catalog({ValueDatabase("d", "int32", {20, 30, 10})}));
  const Json report = server.Search("goods", {{"history_mode", -1}});
  server.Must(Request("sort", report, {{"sort", "v"}}));
  // The refused sort must not replace the keys remembered with the result, by which "resume"
  // orders it again.
  EXPECT_NE(ErrorOf(server.Call(Request("sort", report, {{"sort", "nothing"}}))), 0);
  const Json again = server.Must(Request("resume", report, Json::object()));
  EXPECT_THAT(server.FetchIds(again["result"]), ElementsAre(3, 1, 2));
}

TEST_P(SortPaths, TheTimeLimitStopsASortAndAClassification) {
  Json catalog = MakeShops({20, 20}).catalog;
  catalog["config"]["time_limit"] = 5;
  const TestServer server(catalog, GetParam());
  const Json report = server.Search("goods", InEvery());
  static std::atomic<int64_t> now;
  // Each reading moves the clock on by 10, past the limit of 5, so a second look at the time finds
  // it used up. The clock is set after the search, which would be stopped too. `now` is static
  // because a lambda without captures can still use it.
  Y_SetClock([] { return now += 10; });
  EXPECT_EQ(ErrorOf(server.Call(Request("sort", report, {{"sort", "day"}}))), 18544);
  EXPECT_EQ(ErrorOf(server.Call(Request("classify", report, {{"column", "day"}}))), 18544);
  Y_SetClock(nullptr);
}

TEST(SortBudget, FollowsTheMemoryAndTheRequestsThatShareIt) {
  // Each row holds megabytes, sharing requests and the expected budget in units of 256 KiB. The
  // budget grows with the memory, from 1 MiB at 100 to 32 MiB at 4096, and shrinks as more
  // requests share it: at 600 megabytes 4, 16 and 33 requests get 64, 32 and 16 units.
  const uint32_t cases[][3] = {{100, 0, 4},   {128, 0, 8},   {2000, 0, 48}, {600, 4, 64},
                               {600, 16, 32}, {600, 33, 16}, {4096, 1, 128}};
  for (const auto& [megabytes, threads, units] : cases) {
    kvo::SortMemoryBudgetSet(megabytes, threads);
    EXPECT_EQ(kvo::SortMemoryBudget(), units * 262144) << megabytes << " " << threads;
  }
}

}  // namespace
