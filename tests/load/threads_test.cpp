// Several host threads at once, some of them for the same user, most lending their requests a
// thread group that other threads lend theirs too, while the cache runs and another thread keeps
// purging it. Every reply equals the one that the same request gets when the threads take their
// turns one after another, without the cache and without groups.
//
// KVO_LOAD_STEPS (requests a thread, default 40) and KVO_LOAD_SEED (default 1) make longer runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>

#include "batch.h"
#include "support/test_records.h"
#include "support/test_server.h"

namespace {

const char* const kTags[] = {"x", "y", "z", "w"};
const RandomRecordShape kRecordShape = {
    .body_low = 3, .body_high = 12, .title_high = 3, .n_high = 40, .tags = kTags};
const char* const kDatabases[] = {"north", "south", "east"};
constexpr int kRecords = 300;
constexpr uint32_t kHostThreads = 8;
// The users of the threads: ann's three and bob's two share a history.
const char* const kUserOfThread[kHostThreads] = {"ann", "ann", "ann", "bob",
                                                 "bob", "cid", "dan", "eve"};
// The groups that the threads lend, and each thread's: several share one, as on a host with fewer
// groups than threads. A thread with none (-1) runs its requests on its own.
constexpr uint32_t kGroupSizes[] = {4, 2, 3};
constexpr int kGroupOfThread[kHostThreads] = {0, -1, 1, 0, -1, 1, 2, 0};
constexpr size_t kLiveResults = 6;  // a thread removes its oldest result beyond these

uint32_t Setting(const char* name, uint32_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? static_cast<uint32_t>(std::strtoul(value, nullptr, 10)) : fallback;
}

Json Catalog(uint32_t seed) {
  std::mt19937 random(seed);
  const Json columns = RandomRecordColumns();
  Json users = Json::array();
  for (const char* name : {"ann", "bob", "cid", "dan", "eve"}) {
    users.push_back({{"name", name}, {"history", 1000}, {"virtual_history", 0}});
  }
  Json databases = Json::array();
  for (const char* name : kDatabases) {
    Json records = Json::array();
    for (int i = 1; i <= kRecords; ++i) {
      records.push_back(RandomRecord(random, kRecordShape));
    }
    databases.push_back({{"name", name},
                         {"owner", "ann"},
                         {"public", true},
                         {"default_column", "body"},
                         {"columns", columns},
                         {"records", records}});
  }
  return {{"users", users}, {"databases", databases}};
}

std::string Operand(std::mt19937& random) {
  switch (Number(random, 0, 6)) {
    case 0:
      return std::string("title = ") + Pick(random, kRandomWords);
    case 1:
      return "n > " + std::to_string(Number(random, 0, 40));
    case 2:
      return "day >= 2020.01." + std::to_string(Number(random, 10, 28));
    case 3:
      return std::string(Pick(random, kRandomWords)).substr(0, 2) + "%";
    default:
      return Pick(random, kRandomWords);
  }
}

Json SearchRequest(std::mt19937& random) {
  Json databases = Json::array();
  for (const char* name : kDatabases) {
    if (databases.empty() || Number(random, 0, 2) != 0) databases.push_back(name);
  }
  Json request = {
      {"op", "search"}, {"databases", databases}, {"query", RandomQuery(random, Operand)}};
  const char* const keys[] = {"-n", "day,-n", "RELEVANCE", "title", "tag,-day"};
  if (Number(random, 0, 2) == 0) request["sort"] = Pick(random, keys);
  if (Number(random, 0, 4) == 0) request["top"] = Number(random, 1, 20);
  if (Number(random, 0, 4) == 0) request["statistics"] = "SUM(n), COUNT(*)";
  if (Number(random, 0, 3) == 0) request["ranking_mode"] = Number(random, 0, 5);
  return request;
}

// One request of a thread. A request on a result names it by its place among the thread's live
// results, the newest last; it is given the number when it is made.
struct Step {
  Json request;
  size_t result = 0;
  bool on_result = false;
};

// A thread's requests, and at the end the removal of what it leaves.
std::vector<Step> Script(uint32_t seed, size_t count) {
  std::mt19937 random(seed);
  std::vector<Step> steps;
  size_t live = 0;
  const auto remove = [&](size_t which) {
    steps.push_back({{{"op", "remove"}}, which, true});
    --live;
  };
  for (size_t i = 0; i < count; ++i) {
    const int choice = Number(random, 0, 9);
    if (live == 0 || choice < 4) {
      steps.push_back({SearchRequest(random)});
      ++live;
      if (live > kLiveResults) remove(0);
      continue;
    }
    Step step{{}, size_t(Number(random, 0, static_cast<int>(live) - 1)), true};
    switch (choice) {
      case 4:
        step.request = {{"op", "sort"}, {"sort", Pick(random, std::array{"n", "-day", "tag,-n"})}};
        break;
      case 5:
        step.request = {{"op", "classify"}, {"column", "tag"}};
        break;
      case 6:
        remove(step.result);
        continue;
      case 7:
        step.request = {{"op", "report"}};
        break;
      default:
        step.request = {{"op", "fetch"},
                        {"first", Number(random, 1, 4)},
                        {"count", Number(random, 1, 60)},
                        {"raw_weights", 1},
                        {"columns", {"title", "n", "tag"}}};
    }
    steps.push_back(step);
  }
  while (live > 0) remove(live - 1);
  return steps;
}

// What may differ between the runs: times, whether the cache answered, the numbers that the
// history gave, and how many results the user holds, which the user's other threads change.
Json Comparable(Json reply) {
  for (const char* member : {"micros", "cache_state", "result", "history_count"}) {
    reply.erase(member);
  }
  return reply;
}

// Runs a script for one user on the engine, with the group (or none) lent to every request.
std::vector<Json> RunScript(const host::Server& server, const char* user,
                            const std::vector<Step>& steps) {
  std::vector<Json> replies;
  std::vector<Json> live;
  for (const Step& step : steps) {
    Json request = step.request;
    request["user"] = user;
    if (step.on_result) request["result"] = live.at(step.result);
    const Json reply = Json::parse(host::AnswerLine(server, request.dump()));
    if (request["op"] == "remove") live.erase(live.begin() + static_cast<ptrdiff_t>(step.result));
    // A classification orders its result where it is.
    if (request["op"] == "search")
      live.push_back(reply.value("ok", false) ? reply["result"] : Json(0));
    replies.push_back(Comparable(reply));
  }
  return replies;
}

constinit std::atomic<int64_t> now = 1'700'000'000;
int64_t Now() { return now; }

struct Load {
  uint32_t seed;
  std::vector<std::vector<Step>> scripts;
};

Load MakeLoad(uint32_t seed, size_t steps) {
  Load load{seed};
  for (uint32_t thread = 0; thread < kHostThreads; ++thread) {
    load.scripts.push_back(Script(seed * 100 + thread, steps));
  }
  return load;
}

// The threads one after another: no cache, no groups.
std::vector<std::vector<Json>> TakingTurns(const Load& load) {
  TestServer server(Catalog(load.seed));
  const host::Server alone{server.home().path().string()};
  std::vector<std::vector<Json>> replies;
  for (uint32_t thread = 0; thread < kHostThreads; ++thread) {
    replies.push_back(RunScript(alone, kUserOfThread[thread], load.scripts[thread]));
  }
  return replies;
}

// The threads at once, with their groups, while a further thread purges the idle cache.
std::vector<std::vector<Json>> AllAtOnce(const Load& load) {
  now = 1'700'000'000;
  Y_SetClock(Now);
  TestServer server(Catalog(load.seed));
  EXPECT_EQ(server.Must({{"op", "cache_start"}, {"megabytes", 128}, {"idle_purge", 1}})["value"],
            96);
  for (const char* database : kDatabases) {
    server.Must({{"op", "cache_load"}, {"database", database}, {"column", "DATA"}});
  }
  std::vector<tagHYTGROUP*> groups;
  for (const uint32_t size : kGroupSizes) groups.push_back(Y_CreateThreadGroup(size));
  std::vector<std::vector<Json>> replies(kHostThreads);
  std::atomic<uint32_t> running = kHostThreads;
  std::vector<std::thread> threads;
  for (uint32_t thread = 0; thread < kHostThreads; ++thread) {
    threads.emplace_back([&, thread] {
      host::Server lent{server.home().path().string()};
      if (kGroupOfThread[thread] >= 0) lent.group = groups[size_t(kGroupOfThread[thread])];
      replies[thread] = RunScript(lent, kUserOfThread[thread], load.scripts[thread]);
      --running;
    });
  }
  threads.emplace_back([&] {
    while (running > 0) {
      now += 31;
      server.Must({{"op", "cache_idle"}});
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (std::thread& thread : threads) thread.join();
  for (tagHYTGROUP* group : groups) Y_CloseThreadGroup(group);
  server.Must({{"op", "cache_shut"}});
  Y_SetClock(nullptr);
  return replies;
}

TEST(Load, ThreadsAtOnceAnswerAsTheyDoTakingTurns) {
  const Load load = MakeLoad(Setting("KVO_LOAD_SEED", 1), Setting("KVO_LOAD_STEPS", 40));
  const auto expected = TakingTurns(load);
  const auto replies = AllAtOnce(load);
  size_t failures = 0;
  size_t refused = 0;
  size_t total = 0;
  for (uint32_t thread = 0; thread < kHostThreads; ++thread) {
    const std::vector<Step>& script = load.scripts[thread];
    for (size_t i = 0; i < script.size(); ++i) {
      ++total;
      if (ErrorOf(expected[thread][i]) != 0) ++refused;
      EXPECT_EQ(replies[thread][i], expected[thread][i])
          << "seed " << load.seed << ", thread " << thread << ", step " << i << ": "
          << script[i].request.dump();
      if (replies[thread][i] != expected[thread][i] && ++failures == 5) return;
    }
  }
  // Refusals, such as a sort of a result without hits, must be the same too, but be few.
  EXPECT_LT(refused * 10, total);
}

}  // namespace
