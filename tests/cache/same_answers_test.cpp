// With the cache on, a request gets the records, counts, order and weights that it gets with the
// cache off. A random run of requests is made twice, once with each, and every reply compared.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <thread>

#include "store/budget.h"
#include "support/test_records.h"
#include "support/test_server.h"

namespace {

const char* const kTags[] = {"x", "y", "z"};
constexpr int kRecords = 60;
const RandomRecordShape kRecordShape = {
    .body_low = 2, .body_high = 6, .title_high = 2, .n_high = 12, .tags = kTags};
constexpr int kHistory = 5;  // results are soon evicted and their numbers used again

Json Catalog(uint32_t seed) {
  std::mt19937 random(seed);
  Json records = Json::array();
  for (int i = 1; i <= kRecords; ++i) {
    records.push_back(RandomRecord(random, kRecordShape));
  }
  // Without weights in the index, a full ranking reads each record's weight, which the cache keeps.
  Json columns = RandomRecordColumns();
  columns[0]["weight_bytes"] = seed % 2 == 0;
  return {{"users", {{{"name", "ann"}, {"history", kHistory}, {"virtual_history", 20}}}},
          {"databases",
           {{{"name", "shop"},
             {"owner", "ann"},
             {"default_column", "body"},
             {"columns", columns},
             {"records", records}}}}};
}

std::string Operand(std::mt19937& random) {
  switch (Number(random, 0, 7)) {
    case 0:
      return std::string("title = ") + Pick(random, kRandomWords);
    case 1:
      return "n > " + std::to_string(Number(random, 0, 12));
    case 2:
      return "day >= 2020.01." + std::to_string(Number(random, 10, 28));
    case 3:
      return std::string("tag = ") + Pick(random, kTags);
    case 4:
      return std::string(Pick(random, kRandomWords)).substr(0, 2) + "%";
    default:
      return Pick(random, kRandomWords);
  }
}

Json SearchRequest(std::mt19937& random) {
  Json request = {
      {"op", "search"}, {"databases", {"shop"}}, {"query", RandomQuery(random, Operand)}};
  const char* const keys[] = {"-n", "day,-n", "RELEVANCE", "title", "-day(1w:72h),n"};
  if (Number(random, 0, 2) == 0) request["sort"] = Pick(random, keys);
  if (Number(random, 0, 4) == 0) request["top"] = Number(random, 1, 8);
  if (Number(random, 0, 4) == 0) request["statistics"] = "SUM(n), COUNT(*)";
  if (Number(random, 0, 3) == 0) request["ranking_mode"] = Number(random, 0, 5);
  if (Number(random, 0, 5) == 0) request["history_mode"] = Number(random, -1, 0);
  return request;
}

// One step of a run, the same in both. Result numbers are those that the run's own replies gave.
struct Step {
  enum class Kind { kRequest, kOnResult, kDelete, kIdle, kRestartCache } kind;
  Json request;
  size_t result = 0;      // which of the run's searches, for kOnResult
  int64_t seconds = 0;    // that pass before the step
  bool compared = true;   // the reply is compared
  bool squeezed = false;  // for kIdle: the budget runs out for the call, and comes back after it
};

// The step's request, which names the result that it works on among `results`, the run's so far.
Json RequestOf(const Step& step, const std::vector<Json>& results) {
  Json request = step.request;
  if (step.kind == Step::Kind::kOnResult) {
    request["result"] = results.empty() ? Json(0) : results[step.result % results.size()];
  }
  return request;
}

std::vector<Step> RandomRun(uint32_t seed, size_t count, bool restarts) {
  std::mt19937 random(seed);
  std::vector<Step> steps;
  std::vector<Json> searches;
  for (size_t i = 0; i < count; ++i) {
    const int64_t seconds = Number(random, 0, 3) == 0 ? Number(random, 0, 400) : 0;
    const int choice = Number(random, 0, 19);
    if (searches.empty() || choice < 6) {
      searches.push_back(SearchRequest(random));
      steps.push_back({Step::Kind::kRequest, searches.back(), 0, seconds});
    } else if (choice < 10) {
      steps.push_back(
          {Step::Kind::kRequest, searches[Number(random, 0, searches.size() - 1)], 0, seconds});
    } else if (choice < 16) {
      Json request;
      switch (Number(random, 0, 5)) {
        case 0:
          request = {{"op", "sort"}, {"sort", Pick(random, std::array{"n", "-day", "tag,-n"})}};
          break;
        case 1:
          request = {{"op", "classify"}, {"column", "tag"}};
          break;
        case 2:
          request = {{"op", "remove"}};
          break;
        case 3:
          request = {{"op", Pick(random, std::array{"check", "resume"})}};
          break;
        default:
          request = {{"op", "fetch"},
                     {"first", 1},
                     {"count", 100},
                     {"raw_weights", 1},
                     {"columns", {"title", "n", "tag"}}};
      }
      steps.push_back(
          {Step::Kind::kOnResult, request, size_t(Number(random, 0, 1 << 20)), seconds});
    } else if (choice < 17) {
      Json ids = Json::array();
      for (int k = Number(random, 1, 4); k > 0; --k) ids.push_back(Number(random, 1, kRecords));
      steps.push_back({Step::Kind::kDelete,
                       {{"op", "delete"}, {"database", "shop"}, {"ids", ids}},
                       0,
                       seconds});
    } else if (choice < 19 || !restarts) {
      steps.push_back({Step::Kind::kIdle, {{"op", "cache_idle"}}, 0, seconds + 61, false});
    } else {
      steps.push_back({Step::Kind::kRestartCache, {{"op", "cache_shut"}}, 0, seconds, false});
    }
  }
  return steps;
}

constinit std::atomic<int64_t> now = 1'700'000'000;
int64_t Now() { return now; }

// Times, and whether a report came from the cache, are all that may differ.
Json Comparable(Json reply) {
  reply.erase("micros");
  reply.erase("cache_state");
  return reply;
}

struct Settings {
  bool cache = false;
  // A history that was on disk before the cache started stays there, and so do its results when
  // the cache is shut and started again. One that the cache made goes with it.
  bool history_on_disk = false;
  bool idle_purge = false;
  uint32_t threads = 0;
};

// The replies of the run, one a step.
std::vector<Json> Replies(uint32_t seed, const std::vector<Step>& steps, Settings settings) {
  now = 1'700'000'000;
  Y_SetClock(Now);
  const TestServer server(Catalog(seed), settings.threads);
  const auto start_cache = [&] {
    if (!settings.cache) return;
    EXPECT_EQ(server.Must({{"op", "cache_start"},
                           {"megabytes", 128},
                           {"idle_purge", settings.idle_purge ? 1 : 0}})["value"],
              96);
    server.Must({{"op", "cache_load"}, {"database", "shop"}, {"column", "DATA"}});
  };
  if (!settings.history_on_disk) start_cache();
  std::vector<Json> replies;
  std::vector<Json> results;
  for (const Step& step : steps) {
    now += step.seconds;
    Json request = RequestOf(step, results);
    if (step.kind == Step::Kind::kRestartCache) {
      if (settings.cache) server.Must(request);
      start_cache();
      replies.emplace_back();
      continue;
    }
    Json reply = Comparable(server.Call(request));
    const bool makes_result = request["op"] == "search" || request["op"] == "resume";
    if (makes_result && reply.value("ok", false)) results.push_back(reply["result"]);
    if (settings.history_on_disk && replies.empty()) start_cache();
    replies.push_back(step.compared ? reply : Json());
  }
  if (settings.cache) server.Must({{"op", "cache_shut"}});
  Y_SetClock(nullptr);
  return replies;
}

void ExpectSameReplies(uint32_t seed, size_t count, Settings settings) {
  const std::vector<Step> steps = RandomRun(seed, count, settings.history_on_disk);
  const std::vector<Json> expected = Replies(seed, steps, {});
  const std::vector<Json> replies = Replies(seed, steps, settings);
  for (size_t i = 0; i < steps.size(); ++i) {
    ASSERT_EQ(replies[i], expected[i])
        << "seed " << seed << ", step " << i << ": " << steps[i].request.dump();
  }
}

// ---- Several host threads ----

// One host thread's run, on a database of its own. Threads that share a user share its history, so
// their result numbers depend on the way they interleave: their replies name results by the order
// in which the thread made them.
struct Lane {
  uint32_t seed;
  const char* user;
  bool shares_user = false;
};

constexpr Lane kLanes[] = {{21, "ann"}, {22, "bob"}, {23, "cid", true}, {24, "cid", true}};
// Without eviction, one thread's results are not another's to replace.
constexpr int kSharedHistory = 1000;

std::string DatabaseOf(const Lane& lane) { return "shop" + std::to_string(lane.seed); }

Json LanesCatalog() {
  const auto user = [](const char* name, int history) {
    return Json{{"name", name}, {"history", history}, {"virtual_history", history * 4}};
  };
  Json catalog = {
      {"users", {user("ann", kHistory), user("bob", kHistory), user("cid", kSharedHistory)}},
      {"databases", Json::array()}};
  for (const Lane& lane : kLanes) {
    Json database = Catalog(lane.seed)["databases"][0];
    database["name"] = DatabaseOf(lane);
    database["owner"] = lane.user;
    catalog["databases"].push_back(database);
  }
  return catalog;
}

// A history mode of 0 gives the result up to the user's next one, which may be another thread's.
Json ForLane(Json request, const Lane& lane) {
  request["user"] = lane.user;
  if (request.contains("databases")) request["databases"] = {DatabaseOf(lane)};
  if (request.contains("database")) request["database"] = DatabaseOf(lane);
  if (lane.shares_user && request.value("history_mode", 1) == 0) request.erase("history_mode");
  return request;
}

std::vector<Step> LaneRun(const Lane& lane, size_t count) {
  std::vector<Step> steps = RandomRun(lane.seed, count, false);
  bool squeeze = false;
  for (Step& step : steps) {
    step.request = ForLane(step.request, lane);
    if (step.kind == Step::Kind::kIdle) step.squeezed = squeeze = !squeeze;
  }
  return steps;
}

constexpr uint64_t kConfigured = uint64_t{128} * (1 << 20) / 4 * 3;

// Every other idle call finds the cache all but full, so that it frees what it can, and the
// requests of the other threads find no room for a while.
void SqueezedIdle(const TestServer& server) {
  kvo::cache_budget.configured = (kvo::cache_budget.total + kvo::cache_budget.files) * 10 / 9;
  server.Must({{"op", "cache_idle"}});
  kvo::cache_budget.configured = kConfigured;
}

// What a reply says of a history that other threads share: its count, and the stored requests
// beside a wanted one that is not there.
void SharedHistoryLeftOut(const Json& request, Json& reply) {
  reply.erase("history_count");
  const bool is_stored_request = request["op"] == "check" || request["op"] == "resume";
  if (is_stored_request && reply.contains("error")) reply["error"].erase("prompt");
}

std::vector<Json> RunLane(const TestServer& server, const Lane& lane,
                          const std::vector<Step>& steps, bool cache) {
  std::vector<Json> replies;
  std::vector<Json> results;
  std::map<uint32_t, size_t> made_as;  // a result number, and which of the thread's results it is
  for (const Step& step : steps) {
    now += step.seconds;
    Json request = RequestOf(step, results);
    if (cache && step.squeezed) {
      SqueezedIdle(server);
      replies.emplace_back();
      continue;
    }
    Json reply = Comparable(server.Call(request));
    const bool makes_result = request["op"] == "search" || request["op"] == "resume";
    if (makes_result && reply.value("ok", false)) {
      made_as[reply["result"]] = results.size();
      results.push_back(reply["result"]);
    }
    if (lane.shares_user) SharedHistoryLeftOut(request, reply);
    // The number of a result that the thread gave up may be the other thread's next.
    if (lane.shares_user && request["op"] == "remove" && reply.value("ok", false)) {
      std::erase(results, request["result"]);
    }
    if (lane.shares_user && reply.contains("result") && made_as.contains(reply["result"])) {
      reply["result"] = "made " + std::to_string(made_as[reply["result"]]);
    }
    replies.push_back(step.compared ? reply : Json());
  }
  return replies;
}

// Each thread's replies with the cache and the threads side by side, and each thread's alone
// without the cache.
TEST(SameAnswers, FromSeveralHostThreads) {
  std::vector<std::vector<Step>> runs;
  for (const Lane& lane : kLanes) runs.push_back(LaneRun(lane, 200));
  Y_SetClock(Now);
  std::vector<std::vector<Json>> expected;
  {
    const TestServer server(LanesCatalog());
    for (size_t i = 0; i < std::size(kLanes); ++i) {
      expected.push_back(RunLane(server, kLanes[i], runs[i], false));
    }
  }
  std::vector<std::vector<Json>> replies(std::size(kLanes));
  {
    const TestServer server(LanesCatalog());
    ASSERT_EQ(server.Must({{"op", "cache_start"}, {"megabytes", 128}, {"idle_purge", 1}})["value"],
              96);
    ASSERT_EQ(kvo::cache_budget.configured, kConfigured);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(kLanes); ++i) {
      threads.emplace_back([&, i] { replies[i] = RunLane(server, kLanes[i], runs[i], true); });
    }
    for (std::thread& thread : threads) thread.join();
    server.Must({{"op", "cache_shut"}});
  }
  Y_SetClock(nullptr);
  for (size_t lane = 0; lane < std::size(kLanes); ++lane) {
    for (size_t i = 0; i < runs[lane].size(); ++i) {
      EXPECT_EQ(replies[lane][i], expected[lane][i])
          << "seed " << kLanes[lane].seed << ", step " << i << ": " << runs[lane][i].request.dump();
    }
  }
}

TEST(SameAnswers, WithTheCacheAsWithout) {
  for (uint32_t seed = 1; seed <= 4; ++seed) ExpectSameReplies(seed, 200, {.cache = true});
}

TEST(SameAnswers, ThroughShutsAndStarts) {
  for (uint32_t seed = 5; seed <= 8; ++seed) {
    ExpectSameReplies(seed, 200, {.cache = true, .history_on_disk = true});
  }
}

TEST(SameAnswers, WithIdlePurgeAndThreads) {
  for (uint32_t seed = 9; seed <= 12; ++seed) {
    ExpectSameReplies(seed, 200, {.cache = true, .idle_purge = true, .threads = 2});
  }
}

}  // namespace
