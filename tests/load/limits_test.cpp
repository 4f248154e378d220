// The limits of a request: the time limit and the host's interrupt stop long work soon, with their
// codes and nothing lost; the query memory limit refuses a query; and a long run of requests leaves
// the process as it found it, with result numbers that wrap past the greatest.
//
// KVO_LOAD_RECORDS (records of the large databases, default 20000) and KVO_LOAD_REQUESTS (requests
// of the long run) make longer runs by hand.
#include <gtest/gtest.h>
#ifdef __linux__
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "batch.h"
#include "support/test_records.h"
#include "support/test_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int32_t kTimeLimitCode = 18544;
constexpr int32_t kInterruptedCode = 18060;
constexpr uint32_t kTimeLimitSeconds = 5;
constexpr uint32_t kServerTimeLimitSeconds = 50;

uint32_t Setting(const char* name, uint32_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? static_cast<uint32_t>(std::strtoul(value, nullptr, 10)) : fallback;
}

uint32_t LargeRecords() { return Setting("KVO_LOAD_RECORDS", 20000) / 2 * 2; }

long long Milliseconds(Clock::duration duration) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// ---- The clock and the host's interrupt, as the test sets them ----

enum class Cause { kNone, kInterrupt, kTimeLimit };

// What the engine's looks at the clock and at the host's interrupt saw, and how they are answered.
// Every thread of a request looks at the clock for the time limit; only the request's own thread
// asks the host, and when it lends the work to a group, only every tenth of a second.
struct Looks {
  std::mutex mutex;
  Cause cause = Cause::kNone;
  size_t stop_at = 0;  // the look from which on the cause is raised
  size_t clock_looks = 0;
  size_t interrupt_looks = 0;
  int64_t seconds = 1'700'000'000;
  int64_t jump = 0;         // the seconds that pass at the stop, for the time limit
  Clock::time_point last;   // of the latest look at the interrupt, or of the start
  Clock::duration longest;  // between two looks at the interrupt, or from the start to the first
  std::optional<Clock::time_point> raised;

  void Start(Cause stop_cause = Cause::kNone, size_t stop_look = 0, int64_t stop_jump = 0) {
    const std::lock_guard lock(mutex);
    cause = stop_cause;
    stop_at = stop_look;
    jump = stop_jump;
    clock_looks = interrupt_looks = 0;
    last = Clock::now();
    longest = {};
    raised.reset();
  }
  // True when the look `count` raises the cause `kind`.
  bool Raises(Cause kind, size_t count) {
    if (cause != kind || count < stop_at) return false;
    if (!raised) raised = Clock::now();
    return true;
  }
};

Looks looks;

int64_t Now() {
  const std::lock_guard lock(looks.mutex);
  if (looks.Raises(Cause::kTimeLimit, ++looks.clock_looks)) {
    looks.seconds += std::exchange(looks.jump, 0);
  }
  return looks.seconds;
}

int InterruptHook() {
  const std::lock_guard lock(looks.mutex);
  const Clock::time_point at = Clock::now();
  looks.longest = std::max(looks.longest, at - looks.last);
  looks.last = at;
  return looks.Raises(Cause::kInterrupt, ++looks.interrupt_looks) ? 1 : 0;
}

// ---- Long work on large databases ----

const char* const kParts[] = {"north", "south"};

// Each record holds the word "every", one of "odd" and "even", and a word of its own; its number
// modulo 97 is its "n" and modulo 1000 its tag.
Json LargeCatalog(uint32_t records) {
  Json databases = Json::array();
  for (const char* name : kParts) {
    Json lines = Json::array();
    for (uint32_t i = 1; i <= records / 2; ++i) {
      const std::string own = "w" + std::string(name).substr(0, 1) + std::to_string(i);
      lines.push_back({{"body", "every " + std::string(i % 2 != 0 ? "odd " : "even ") + own},
                       {"n", i % 97},
                       {"tag", "t" + std::to_string(i % 1000)}});
    }
    databases.push_back(BodyNumberTagDatabase(name, "ann", lines));
  }
  return {{"config", {{"time_limit", kServerTimeLimitSeconds}}},
          {"users", {{{"name", "ann"}, {"history", 100}}}},
          {"databases", databases}};
}

// A piece of long work: a request, on the result of a search of all records when it needs one.
struct Work {
  const char* name;
  Json request;
  bool on_result;
  int64_t clock_jump;  // past the request's own time limit, or the server's
};

const Work kWorks[] = {
    {"search",
     {{"op", "search"}, {"query", "every NOT (odd AND n = 3)"}, {"time_limit", kTimeLimitSeconds}},
     false,
     kTimeLimitSeconds + 1},
    {"expansion",
     {{"op", "search"}, {"query", "w%"}, {"time_limit", kTimeLimitSeconds}},
     false,
     kTimeLimitSeconds + 1},
    {"sort", {{"op", "sort"}, {"sort", "-n,tag"}}, true, kServerTimeLimitSeconds + 1},
    {"classification",
     {{"op", "classify"}, {"column", "tag"}, {"by_count", 1}},
     true,
     kServerTimeLimitSeconds + 1},
};

class LongWork : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    looks.Start();
    Y_SetClock(Now);
    server_ = new TestServer(LargeCatalog(LargeRecords()));
    YKF_SetInterruptHook(InterruptHook);
  }
  static void TearDownTestSuite() {
    YKF_SetInterruptHook(nullptr);
    delete server_;
    Y_SetClock(nullptr);
  }

  // The reply to the work, on the engine with or without a thread group. Work on a result is done
  // on `result`, or else on a new one.
  static Json Run(const Work& work, tagHYTGROUP* group, const Json& result = nullptr) {
    Json request = work.request;
    request["user"] = "ann";
    if (work.on_result) {
      request["result"] = result.is_null() ? AllRecords() : result;
    } else {
      request["databases"] = kParts;
    }
    const host::Server lent{server_->home().path().string(), group};
    return Json::parse(host::AnswerLine(lent, request.dump()));
  }

  static Json AllRecords() { return server_->Search("every", {{"databases", kParts}})["result"]; }

  static TestServer* server_;
};

TestServer* LongWork::server_ = nullptr;

// How often the undisturbed work looks at the clock and at the interrupt, and how long it goes
// without looking at the interrupt. Work on a result is counted without the search that makes it.
struct Undisturbed {
  size_t clock_looks;
  size_t interrupt_looks;
  Clock::duration longest;
};

Undisturbed RunUndisturbed(const Work& work, tagHYTGROUP* group) {
  const Json result = work.on_result ? LongWork::AllRecords() : Json();
  looks.Start();
  const Json reply = LongWork::Run(work, group, result);
  EXPECT_EQ(ErrorOf(reply), 0) << reply.dump();
  const std::lock_guard lock(looks.mutex);
  return {looks.clock_looks, looks.interrupt_looks,
          std::max(looks.longest, Clock::now() - looks.last)};
}

// The looks at which the cause is raised: halfway through the work, for the time limit also on
// threads, which look at the clock as they go. Work on its own thread is also interrupted at its
// first and at its last look, which comes after every phase of it. The waiting thread asks the host
// every tenth of a second; so work lent to threads must last a few of them to be interrupted for
// sure.
std::vector<size_t> StopLooks(Cause cause, const Undisturbed& undisturbed, bool is_lent) {
  constexpr size_t kLeastLentLooks = 3;
  if (cause == Cause::kTimeLimit) return {undisturbed.clock_looks / 2 + 1};
  if (!is_lent) return {1, undisturbed.interrupt_looks / 2 + 1, undisturbed.interrupt_looks};
  if (undisturbed.interrupt_looks >= kLeastLentLooks) return {1};
  return {};
}

TEST_F(LongWork, StopsWithinASecondOfTheInterruptOrTheTimeLimit) {
  tagHYTGROUP* const group = Y_CreateThreadGroup(4);
  for (const Work& work : kWorks) {
    for (tagHYTGROUP* lent : {static_cast<tagHYTGROUP*>(nullptr), group}) {
      const std::string name = std::string(work.name) + (lent != nullptr ? " on four threads" : "");
      SCOPED_TRACE(name);
      const Undisturbed undisturbed = RunUndisturbed(work, lent);
      EXPECT_LT(undisturbed.longest, 1s);
      if (lent == nullptr) {
        EXPECT_GT(undisturbed.interrupt_looks, 0u);
      }
      if (std::getenv("KVO_LOAD_RECORDS") != nullptr) {
        std::printf("%s: %zu looks at the clock, %zu at the interrupt, at most %lld ms apart\n",
                    name.c_str(), undisturbed.clock_looks, undisturbed.interrupt_looks,
                    Milliseconds(undisturbed.longest));
      }

      for (const Cause cause : {Cause::kInterrupt, Cause::kTimeLimit}) {
        for (const size_t stop_at : StopLooks(cause, undisturbed, lent != nullptr)) {
          SCOPED_TRACE(
              (cause == Cause::kInterrupt ? "interrupted at look " : "out of time at look ") +
              std::to_string(stop_at));
          const Json result = AllRecords();
          looks.Start(cause, stop_at, work.clock_jump);
          const Json reply = Run(work, lent, result);
          const Clock::time_point end = Clock::now();
          EXPECT_EQ(ErrorOf(reply), cause == Cause::kInterrupt ? kInterruptedCode : kTimeLimitCode)
              << reply.dump();
          std::optional<Clock::time_point> raised;
          {
            const std::lock_guard lock(looks.mutex);
            raised = looks.raised;
          }
          looks.Start();
          ASSERT_TRUE(raised.has_value());
          EXPECT_LT(end - *raised, 1s);
          // Nothing is lost: a result that was there is still whole, and the work can be done.
          EXPECT_EQ(server_->Must({{"op", "lock"}, {"result", result}})["count"], LargeRecords());
          EXPECT_EQ(ErrorOf(Run(work, lent)), 0);
        }
      }
    }
  }
  Y_CloseThreadGroup(group);
}

// ---- A long run of requests ----

constexpr uint16_t kGreatestResult = 65535;
constexpr size_t kKeptResults = 20;
constexpr std::streamoff kNextNumberOffset = 62;  // in "HEAD", little-endian
constexpr uint16_t kNumberBeforeTheWrap = kGreatestResult - 5;
// What the allocator may keep of pages that it got back, beyond what it held when the run settled.
constexpr size_t kResidentSlack = 4 << 20;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

uint16_t NumberAfter(uint16_t number) { return number == kGreatestResult ? 1 : number + 1; }

// What the process holds: its resident bytes, its open files and the kit's memory blocks.
struct Holdings {
  size_t resident_bytes = 0;
  size_t open_files = 0;
  size_t blocks = 0;
};

// The resident size and the open files are read from Linux's process folder; elsewhere only the
// kit's blocks are counted.
Holdings HoldingsNow() {
  Holdings holdings{.blocks = Y_MemTracePrint()};
#ifdef __linux__
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages >> pages;
  holdings.resident_bytes = pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++holdings.open_files;
  }
#endif
  return holdings;
}

Json SmallCatalog() {
  const char* const words[] = {"red", "blue", "green", "gold"};
  Json lines = Json::array();
  for (int i = 1; i <= 40; ++i) {
    lines.push_back({{"body", std::string(words[i % 4]) + " " + words[i / 4 % 4]},
                     {"n", i % 7},
                     {"tag", words[i % 3]}});
  }
  return {{"users", {{{"name", "ann"}, {"history", kKeptResults}}}},
          {"databases", Json::array({BodyNumberTagDatabase("small", "ann", lines)})}};
}

// Sets the number that the user's next result takes, as the history stores it.
void SetNextNumber(const TestServer& server, uint16_t number) {
  const std::string directory = server.Must({{"op", "history_dir"}})["path"];
  std::fstream head(directory + "HEAD", std::ios::binary | std::ios::in | std::ios::out);
  head.seekp(kNextNumberOffset);
  const char bytes[] = {static_cast<char>(number & 0xFF), static_cast<char>(number >> 8)};
  head.write(bytes, sizeof bytes);
  ASSERT_TRUE(head.good());
}

// One request of the run, chosen by its place in it. Searches make most of the results; every
// so often the newest is removed, and the next search takes its number.
enum class Kind { kSearch, kFetch, kSort, kClassify, kReport, kRemove };

Kind KindOf(size_t index) {
  constexpr Kind kCycle[] = {Kind::kSearch, Kind::kFetch,  Kind::kSearch, Kind::kSort,
                             Kind::kSearch, Kind::kReport, Kind::kSearch, Kind::kClassify,
                             Kind::kSearch, Kind::kSearch, Kind::kRemove, Kind::kSearch};
  return kCycle[index % std::size(kCycle)];
}

TEST(ManyRequests, LeaveMemoryAndOpenFilesFlatAndWrapTheResultNumber) {
  const size_t requests = Setting("KVO_LOAD_REQUESTS", 3000);
  const size_t settled = std::min<size_t>(requests / 10, 2000);
  const char* const queries[] = {"red", "blue OR gold", "green NOT red", "n > 3"};
  const TestServer server(SmallCatalog());

  Holdings before;
  uint16_t next = 1;
  size_t wraps = 0;
  std::vector<std::pair<uint16_t, uint32_t>> kept;  // results and their hits, newest last
  for (size_t index = 0; index < requests; ++index) {
    if (index == settled) before = HoldingsNow();
    const Kind kind = KindOf(index);
    if (kind == Kind::kSearch) {
      const Json reply = server.Search(queries[index % std::size(queries)]);
      ASSERT_EQ(ErrorOf(reply), 0) << reply.dump();
      ASSERT_EQ(reply["result"], next) << "request " << index;
      if (next == kGreatestResult) ++wraps;
      // A result that still holds the number is replaced.
      std::erase_if(kept, [&](const auto& result) { return result.first == next; });
      kept.emplace_back(next, reply["hits"].get<uint32_t>());
      if (kept.size() > kKeptResults) kept.erase(kept.begin());
      next = NumberAfter(next);
      // The first result is still kept when the numbers have wrapped round to it again.
      if (index == 0) SetNextNumber(server, next = kNumberBeforeTheWrap);
      continue;
    }
    const auto [newest, hits] = kept.back();
    switch (kind) {
      case Kind::kFetch:
        ASSERT_EQ(server.FetchIds(newest).size(), hits);
        break;
      case Kind::kSort:
        ASSERT_EQ(server.Must({{"op", "sort"}, {"result", newest}, {"sort", "-n"}})["ordered"],
                  hits);
        break;
      case Kind::kClassify:
        ASSERT_EQ(server.Must({{"op", "classify"}, {"result", newest}, {"column", "tag"}})["hits"],
                  hits);
        break;
      case Kind::kReport:
        ASSERT_EQ(
            server.Must({{"op", "report"}, {"result", kept[index % kept.size()].first}})["hits"],
            kept[index % kept.size()].second);
        break;
      default:
        server.Must({{"op", "remove"}, {"result", newest}});
        kept.pop_back();
        next = newest;
    }
  }
  const Holdings after = HoldingsNow();

  EXPECT_GE(wraps, 1u);
  // The results that are kept, across the wrap, read back whole; those before them are gone.
  for (const auto& [number, hits] : kept) {
    EXPECT_EQ(server.Must({{"op", "report"}, {"result", number}})["hits"], hits) << number;
  }
  const uint16_t evicted = kept.front().first == 1 ? kGreatestResult : kept.front().first - 1;
  EXPECT_NE(ErrorOf(server.Call({{"op", "report"}, {"result", evicted}})), 0);

  std::printf(
      "%zu requests; from request %zu on: resident %zu to %zu KB, %zu to %zu open files, "
      "%zu to %zu memory blocks\n",
      requests, settled, before.resident_bytes / 1024, after.resident_bytes / 1024,
      before.open_files, after.open_files, before.blocks, after.blocks);
  EXPECT_EQ(after.open_files, before.open_files);
  EXPECT_LE(after.blocks, before.blocks);
  // The address sanitizer holds freed memory back for a while, so only a plain build's resident
  // size says anything.
  if (!kSanitized) {
    EXPECT_LE(after.resident_bytes, before.resident_bytes + kResidentSlack);
  }
}

TEST_F(LongWork, QueryPastTheMemoryLimitIsRefused) {
  // Forty groups of two spell out 2^40 words, far more than the query memory holds.
  std::string groups;
  for (int i = 0; i < 40; ++i) groups += "{u,v}";
  EXPECT_EQ(ErrorOf(server_->Search("SPELL(w{u,v})", {{"databases", kParts}})), 0);
  const Holdings before = HoldingsNow();
  const Clock::time_point start = Clock::now();
  const Json reply = server_->Search("SPELL(w" + groups + ")", {{"databases", kParts}});
  EXPECT_EQ(ErrorOf(reply), 17010) << reply.dump();
  EXPECT_TRUE(PromptOf(reply).starts_with("Total PoolSize ")) << PromptOf(reply);
  EXPECT_LT(Clock::now() - start, 1s);
  const Holdings after = HoldingsNow();
  EXPECT_EQ(after.open_files, before.open_files);
  EXPECT_LE(after.blocks, before.blocks);
  EXPECT_EQ(server_->Search("every", {{"databases", kParts}})["hits"], LargeRecords());
}

}  // namespace
