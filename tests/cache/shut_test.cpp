// Shutting the cache while other host threads search through it: each of their requests either
// gets the answer that it gets without the cache, or fails with a code.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/test_records.h"
#include "support/test_server.h"

namespace {

// Starts and shuts the cache 30 times while three threads search and fetch, and a fourth preloads
// a column and makes idle calls. The answers that they are held against come from the same server
// before the cache is first started. Answer() joins a search and its fetch into one comparable
// value, without the result's own number. The threads share the server, the expected answers, the
// stop flag and the counter, and are joined before these go.
constexpr int kRecords = 90;
constexpr int kSearchers = 3;
constexpr int kShuts = 30;

Json Catalog() {
  Json records = Json::array();
  for (int i = 1; i <= kRecords; ++i) {
    // The test for 3 comes first, so 15 is "pine wood", 10 is "iron stone" and 7 is "iron". No
    // record holds both pine and iron, so "(pine OR n > 10) AND iron" gets its hits through n
    // alone.
    const char* body = i % 3 == 0 ? "pine wood" : i % 5 == 0 ? "iron stone" : "iron";
    records.push_back({{"body", body}, {"n", i % 17}, {"tag", i % 2 == 0 ? "even" : "odd"}});
  }
  const auto user = [](const char* name) {
    return Json{{"name", name}, {"history", 4}, {"grants", {{{"on", "shop"}}}}};
  };
  return {{"users", {user("ann"), user("bob"), user("cid")}},
          {"databases", Json::array({BodyNumberTagDatabase("shop", "ann", records)})}};
}

struct Case {
  const char* query;
  const char* sort;
};

// Repeats are answered from the recent requests, sub-expressions from stored sections, sorts and
// fetches from the cached record data.
constexpr Case kCases[] = {{"pine", "-n"},
                           {"iron NOT stone", "n,tag"},
                           {"(pine OR n > 10) NOT tag = odd", "-n"},
                           {"(pine OR n > 10) AND iron", "tag,-n"},
                           {"stone OR n < 3", "RELEVANCE"}};

Json SearchRequest(const Case& one, const char* user) {
  return {{"op", "search"},
          {"user", user},
          {"databases", {"shop"}},
          {"query", one.query},
          {"sort", one.sort}};
}

// The hits and the records in their order, or the code of the failure.
Json Answer(const TestServer& server, const Case& one, const char* user) {
  // A shut may fall between the search and the fetch, so each call's error is looked at by itself.
  const Json report = server.Call(SearchRequest(one, user));
  if (ErrorOf(report) != 0) return {{"error", ErrorOf(report)}};
  const Json records = server.Call({{"op", "fetch"},
                                    {"user", user},
                                    {"result", report["result"]},
                                    {"first", 1},
                                    {"count", kRecords},
                                    {"columns", {"n"}}});
  if (ErrorOf(records) != 0) return {{"error", ErrorOf(records)}};
  return {{"hits", report["hits"]}, {"records", records["records"]}};
}

Json Start(const TestServer& server) {
  return server.Call({{"op", "cache_start"}, {"megabytes", 128}, {"idle_purge", 1}})["value"];
}

TEST(CacheShut, IsSafeWhileSearchesRun) {
  const TestServer server(Catalog());
  std::vector<Json> expected;
  // Taken as ann but also held against what bob and cid get, which works because all three have
  // the same grant on the database.
  for (const Case& one : kCases) expected.push_back(Answer(server, one, "ann"));
  for (const Json& answer : expected) ASSERT_FALSE(answer.contains("error")) << answer.dump();

  ASSERT_EQ(Start(server), 96);
  std::atomic<bool> is_done = false;
  std::atomic<int> answered = 0;
  const auto search = [&](const char* user, size_t first) {
    for (size_t i = first; !is_done; ++i) {
      const size_t which = i % std::size(kCases);
      const Json answer = Answer(server, kCases[which], user);
      if (answer.contains("error")) {
        EXPECT_NE(answer["error"], 0);
      } else {
        EXPECT_EQ(answer, expected[which]) << kCases[which].query;
        ++answered;
      }
    }
  };
  std::vector<std::thread> searchers;
  const char* const users[kSearchers] = {"ann", "bob", "ann"};
  // The copied lambda still refers to locals of the test. Until the joins the checks are EXPECT,
  // as an ASSERT would return and destroy running threads, which ends the process.
  for (size_t i = 0; i < kSearchers; ++i) searchers.emplace_back(search, users[i], i);
  // Preloading and idle calls meet the shuts too; a load finds the cache running or not.
  searchers.emplace_back([&] {
    while (!is_done) {
      const Json loaded =
          server.Call({{"op", "cache_load"}, {"database", "shop"}, {"column", "DATA"}});
      EXPECT_TRUE(loaded["value"] == 1 || loaded["value"] == 0 || ErrorOf(loaded) != 0) << loaded;
      server.Must({{"op", "cache_idle"}});
    }
  });

  for (int round = 0; round < kShuts; ++round) {
    // The waits run from 5 to 11 ms, and every third round leaves the cache shut for 2 ms more, so
    // the shuts meet the searches at shifting points.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + round % 7));
    server.Must({{"op", "cache_shut"}});
    if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(Start(server), 96);
    server.Must({{"op", "cache_idle"}});
  }
  is_done = true;
  for (std::thread& searcher : searchers) searcher.join();
  // Had every request failed, no answer would have been compared.
  EXPECT_GT(answered, 0);

  // The last round started the cache again, so it is running here, for a user who has not searched
  // before.
  for (size_t i = 0; i < std::size(kCases); ++i) {
    EXPECT_EQ(Answer(server, kCases[i], "cid"), expected[i]) << kCases[i].query;
  }
  server.Must({{"op", "cache_shut"}});
}

}  // namespace
