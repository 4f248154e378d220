// A process that dies in the middle of storing a result keeps every result that it had reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <set>
#include <string_view>

#include "history/history_files.h"

namespace {

using namespace history_test;

constexpr uint32_t kNoSuchResult = 18518;

// From the n-th call on the history's files, the file layer does nothing more: the process is dead
// as far as the disk can tell.
std::string g_directory;
std::atomic<int> g_calls_left = 0;
std::atomic<bool> g_is_dead = false;

int DiesAtCall(Y_FileCall, const char* path) {
  if (path == nullptr || !std::string_view(path).starts_with(g_directory)) return 1;
  if (g_is_dead || --g_calls_left == 0) g_is_dead = true;
  return g_is_dead ? 0 : 1;
}

// Only the n-th call fails.
int FailsAtCall(Y_FileCall, const char* path) {
  if (path == nullptr || !std::string_view(path).starts_with(g_directory)) return 1;
  if (--g_calls_left != 0) return 1;
  g_is_dead = true;
  return 0;
}

std::set<std::string> FileNames(const std::filesystem::path& directory) {
  std::set<std::string> names;
  if (!std::filesystem::exists(directory)) return names;
  for (const auto& file : std::filesystem::directory_iterator(directory)) {
    names.insert(file.path().filename().string());
  }
  return names;
}

struct Reported {
  int number = 0;
  IdList ids;
};

struct Query {
  std::string text;
  IdList ids;
};

constexpr int kKept = 3;

Json Catalog() {
  return {{"users", {{{"name", "ann"}, {"history", kKept}}}}, {"databases", {Colours("d1", 10)}}};
}

const std::vector<Query> queries = {
    {"red", {1, 3, 5, 7, 9}}, {"blue OR green", {2, 3, 4, 6, 8, 9, 10}}, {"green", {3, 6, 9}}};

TEST(Crash, AKillAtAnyFileCallOfACommitLosesNoReportedResult) {
  TestServer server(Catalog());
  std::deque<Reported> reported;
  for (int i = 0; i < kKept; ++i) {
    const Json report = server.Search(queries[i].text);
    reported.push_back({report["result"], queries[i].ids});
  }
  g_directory = HistoryDir(server).string();

  bool has_lived = false;
  for (int call = 1; !has_lived && call < 500; ++call) {
    const Query& query = queries[call % queries.size()];
    g_calls_left = call;
    g_is_dead = false;
    Y_SetFileHook(DiesAtCall);
    const Json report = server.Search(query.text);
    Y_SetFileHook(nullptr);
    has_lived = !g_is_dead;
    if (report["ok"] == true) {
      reported.push_back({report["result"], query.ids});
      if (reported.size() > kKept) reported.pop_front();
    }
    server.Restart();

    // The request that died may have listed its result, and evicted the oldest for it.
    if (!reported.empty() && IdsOr(server, reported.front().number) == IdList{kNoSuchResult}) {
      reported.pop_front();
    }
    for (const Reported& result : reported) {
      EXPECT_EQ(IdsOr(server, result.number), result.ids)
          << "killed at call " << call << ", result " << result.number;
    }
  }
  EXPECT_TRUE(has_lived);
}

// A request whose write, flush, close or rename failed reports no result; one that reports a result
// has stored all of it.
TEST(Crash, AFailedFileCallFailsTheRequestOrHarmsNothing) {
  const TestServer server(Catalog());
  std::deque<Reported> reported;
  g_directory = HistoryDir(server).string();
  bool has_failed = true;
  for (int call = 1; has_failed && call < 500; ++call) {
    const Query& query = queries[call % queries.size()];
    const std::set<std::string> names_before = FileNames(HistoryDir(server));
    const Bytes head_before = ReadBytes(HistoryDir(server) / "HEAD");
    g_calls_left = call;
    g_is_dead = false;
    Y_SetFileHook(FailsAtCall);
    const Json report = server.Search(query.text);
    Y_SetFileHook(nullptr);
    has_failed = g_is_dead;
    if (report["ok"] == true) {
      reported.push_back({report["result"], query.ids});
      if (reported.size() > kKept) reported.pop_front();
      EXPECT_EQ(server.Call({{"op", "report"}, {"result", report["result"]}})["hits"],
                report["hits"])
          << "failed at call " << call;
    } else {
      // Nothing of the failed result is left behind, listed or not. (A result beyond the most kept,
      // which an earlier eviction failed to remove, may go.)
      EXPECT_NE(ErrorOf(report), 0);
      const std::set<std::string> names = FileNames(HistoryDir(server));
      EXPECT_TRUE(
          std::includes(names_before.begin(), names_before.end(), names.begin(), names.end()))
          << "failed at call " << call;
      if (head_before.size() >= 72) {
        const Bytes head = ReadBytes(HistoryDir(server) / "HEAD");
        EXPECT_LE(U16(head, 60), U16(head_before, 60)) << "failed at call " << call;
      }
    }
    for (const Reported& result : reported) {
      EXPECT_EQ(IdsOr(server, result.number), result.ids)
          << "failed at call " << call << ", result " << result.number;
    }
  }
  EXPECT_FALSE(has_failed);
}

// A section of one database that cannot be stored fails the whole request: it does not report
// the other database's records as the result.
TEST(Crash, AFailedSectionWriteFailsTheRequest) {
  const TestServer server({{"users", {{{"name", "ann"}, {"history", kKept}}}},
                           {"databases", {Colours("d1", 10), Colours("d2", 7)}}});
  ASSERT_EQ(server.Search("red")["ok"], true);
  g_directory = HistoryDir(server).string();
  const Json both = {{"databases", {"d1", "d2"}}};
  int failures = 0;
  for (int call = 1; call < 500; ++call) {
    g_calls_left = call;
    g_is_dead = false;
    Y_SetFileHook(FailsAtCall);
    const Json report = server.Search("red OR green", both);
    Y_SetFileHook(nullptr);
    if (!g_is_dead) break;
    if (report["ok"] != true) {
      ++failures;
      continue;
    }
    EXPECT_EQ(report["hits"], 11) << "failed at call " << call;  // 6 of 10 and 5 of 7
    for (const Json& entry : report["entries"]) {
      EXPECT_EQ(entry["error"], 0) << "failed at call " << call << ": " << entry.dump();
    }
  }
  EXPECT_GT(failures, 0);
}

IdList FirstIds(const TestServer& server, int result, int count) {
  return FetchedIdsOr(server, {{"result", result}, {"first", 1}, {"count", count}});
}

// A request that changes a stored result, by sorting it or by reading it further than it was
// searched, either fails with a code and leaves the result as it was, or succeeds and leaves it
// as it said. "red OR green" finds 1 3 5 6 7 9 in d1 and 1 3 5 6 7 in d2.
TEST(Crash, AFailedCallOfARequestOnAStoredResultNeverReportsSuccess) {
  const TestServer server({{"users", {{{"name", "ann"}, {"history", 100}}}},
                           {"databases", {Colours("d1", 10), Colours("d2", 7)}}});
  const Json both = {{"databases", {"d1", "d2"}}};
  const Json incremental = {{"databases", {"d1", "d2"}}, {"limit_records", 1}, {"record_limit", 3}};
  const IdList stored = {1, 3, 5, 6, 7, 9, 1, 3, 5, 6, 7};
  const IdList newest_first = {7, 6, 5, 3, 1, 9, 7, 6, 5, 3, 1};
  g_directory = HistoryDir(server).string();

  int failures = 0;
  bool has_failed = true;
  for (int call = 1; has_failed && call < 200; ++call) {
    const int result = server.Search("red OR green", both)["result"];
    g_calls_left = call;
    g_is_dead = false;
    Y_SetFileHook(FailsAtCall);
    const Json sorted =
        server.Call({{"op", "sort"}, {"result", result}, {"sort", "-n"}, {"vector", 1}});
    Y_SetFileHook(nullptr);
    has_failed = g_is_dead;
    const IdList after = FirstIds(server, result, 20);
    if (sorted["ok"] == true) {
      EXPECT_EQ(after, (IdList{9, 7, 7, 6, 6, 5, 5, 3, 3, 1, 1})) << "failed at call " << call;
    } else {
      ++failures;
      EXPECT_NE(ErrorOf(sorted), 0);
      EXPECT_EQ(after, stored) << "failed at call " << call;
    }
  }
  EXPECT_GT(failures, 0);

  failures = 0;
  has_failed = true;
  for (int call = 1; has_failed && call < 200; ++call) {
    const int result = server.Search("red OR green", incremental)["result"];
    g_calls_left = call;
    g_is_dead = false;
    Y_SetFileHook(FailsAtCall);
    const IdList read = FirstIds(server, result, 8);
    Y_SetFileHook(nullptr);
    has_failed = g_is_dead;
    if (read.size() != 1) {
      EXPECT_EQ(read, IdList(newest_first.begin(), newest_first.begin() + 8))
          << "failed at call " << call;
    } else {
      ++failures;
      EXPECT_NE(read.front(), 0u);
    }
    EXPECT_EQ(FirstIds(server, result, 20), newest_first) << "failed at call " << call;
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
