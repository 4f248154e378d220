// Result numbers, eviction, restarts and damaged lists of results.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "history/history_files.h"
#include "history/rethistkit.h"

namespace {

using namespace history_test;
namespace fs = std::filesystem;

constexpr int kNoSuchResult = 18518;

Json Catalog(int history = 3) {
  return {{"users",
           {{{"name", "ann"}, {"history", history}, {"virtual_history", history + 1}},
            {{"name", "bob"}, {"history", history}, {"grants", {{{"on", "d1"}}, {{"on", "d2"}}}}}}},
          {"databases", {Colours("d1", 10), Colours("d2", 7)}}};
}

int Number(const Json& report) {
  if (report["ok"] != true) throw std::runtime_error(report.dump());
  return report["result"];
}

TEST(History, ResultsOutliveARestartAndNumbersGoOn) {
  TestServer server(Catalog());
  const int words = Number(server.Search("green"));
  const int list = Number(server.Search("green OR blue", {{"databases", {"d1", "d2"}}}));
  const int growing = Number(server.Search("red", {{"limit_records", 1}, {"record_limit", 2}}));
  server.Restart();
  EXPECT_EQ(IdsOr(server, words), (IdList{3, 6, 9}));
  EXPECT_EQ(IdsOr(server, list), (IdList{2, 3, 4, 6, 8, 9, 10, 2, 3, 4, 6}));
  EXPECT_EQ(IdsOr(server, growing), (IdList{9, 7, 5, 3, 1}));
  EXPECT_EQ(Number(server.Search("red")), 4);
  EXPECT_EQ(IdsOr(server, words), IdList{kNoSuchResult});  // evicted, with its files
  for (const fs::directory_entry& file : fs::directory_iterator(HistoryDir(server))) {
    EXPECT_NE(file.path().filename().string().rfind("1.", 0), 0u) << file.path();
  }
}

TEST(History, ModeZeroIsReplacedByTheNextResult) {
  const TestServer server(Catalog());
  EXPECT_EQ(Number(server.Search("red", {{"history_mode", 0}})), 1);
  EXPECT_EQ(Number(server.Search("blue", {{"history_mode", 0}})), 1);
  EXPECT_EQ(IdsOr(server, 1), (IdList{2, 4, 6, 8, 10}));
  EXPECT_EQ(Number(server.Search("green")), 1);
  EXPECT_EQ(Number(server.Search("red")), 2);
  EXPECT_EQ(IdsOr(server, 1), (IdList{3, 6, 9}));
  const Bytes head = ReadBytes(HistoryDir(server) / "HEAD");
  EXPECT_EQ(U16(head, 60), 2);
  EXPECT_EQ(U16(head, 62), 3);
}

TEST(History, NumbersRunDownFrom65535AndWrapToOne) {
  TestServer server(Catalog());
  Number(server.Search("red"));
  const fs::path head_path = HistoryDir(server) / "HEAD";
  Bytes head = ReadBytes(head_path);
  PutU16(head, 62, 65535);
  WriteBytes(head_path, head);
  server.Restart();
  EXPECT_EQ(Number(server.Search("blue")), 65535);
  EXPECT_EQ(Number(server.Search("green")), 1);  // replaces the first result, which was evicted
  EXPECT_EQ(Number(server.Search("red")), 2);
  EXPECT_EQ(IdsOr(server, 65535), (IdList{2, 4, 6, 8, 10}));
  EXPECT_EQ(IdsOr(server, 1), (IdList{3, 6, 9}));
}

TEST(History, ParallelRequestsOfOneUserKeepEveryResult) {
  const TestServer server(Catalog(100));
  constexpr int kRounds = 12;
  const std::vector<std::string> queries = {"red", "blue"};
  std::vector<std::vector<int>> numbers(queries.size());
  std::vector<std::thread> threads;
  for (size_t t = 0; t < queries.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const Json report = server.Search(queries[t], {{"history_mode", round % 3 == 2 ? 0 : 1}});
        numbers[t].push_back(report["ok"] == true ? report["result"].get<int>() : -ErrorOf(report));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  // Those of mode 0 may be replaced; every other one is there with its own records.
  std::set<int> seen;
  for (size_t t = 0; t < queries.size(); ++t) {
    const IdList expected = t == 0 ? IdList{1, 3, 5, 7, 9} : IdList{2, 4, 6, 8, 10};
    for (int round = 0; round < kRounds; ++round) {
      const int number = numbers[t][round];
      ASSERT_GT(number, 0);
      if (round % 3 == 2) continue;
      EXPECT_TRUE(seen.insert(number).second) << number;
      EXPECT_EQ(IdsOr(server, number), expected) << number;
    }
  }
  const Bytes head = ReadBytes(HistoryDir(server) / "HEAD");
  EXPECT_GE(U16(head, 60), seen.size());
}

TEST(History, ATooShortListIsDeletedAndOtherDamageIsAnError) {
  TestServer server(Catalog());
  Number(server.Search("red"));
  Number(server.Search("blue"));
  const fs::path head_path = HistoryDir(server) / "HEAD";
  const Bytes head = ReadBytes(head_path);

  // An entry count beyond the file's entries.
  Bytes counted = head;
  PutU16(counted, 60, 3);
  WriteBytes(head_path, counted);
  EXPECT_EQ(ErrorOf(server.Search("green")), 17404);
  EXPECT_EQ(ErrorOf(server.Call({{"op", "check"}, {"result", 1}})), 17404);
  EXPECT_EQ(ReadBytes(head_path), counted);

  WriteBytes(head_path, head);
  EXPECT_EQ(IdsOr(server, 2), (IdList{2, 4, 6, 8, 10}));

  WriteBytes(head_path, head.substr(0, 40));
  EXPECT_NE(server.Search("green")["ok"], true);
  EXPECT_FALSE(fs::exists(head_path));
  EXPECT_EQ(Number(server.Search("green")), 1);
  EXPECT_EQ(IdsOr(server, 1), (IdList{3, 6, 9}));
}

// With the cache running, a user who has no history yet has it kept in memory, and loses it when
// the cache is shut; one whose history is in its file keeps using that.
TEST(History, TheCacheKeepsNewHistoriesInMemory) {
  const TestServer server(Catalog());
  const Json bob = {{"user", "bob"}};
  EXPECT_EQ(Number(server.Search("red", bob)), 1);
  ASSERT_GT(server.Must({{"op", "cache_start"}, {"megabytes", 128}})["value"], 0);
  const fs::path head_path = HistoryDir(server) / "HEAD";
  for (const char* query : {"blue", "green", "red", "blue"}) Number(server.Search(query));
  EXPECT_FALSE(fs::exists(head_path));
  EXPECT_EQ(IdsOr(server, 1), IdList{kNoSuchResult});  // evicted: three are kept
  EXPECT_EQ(IdsOr(server, 2), (IdList{3, 6, 9}));
  EXPECT_EQ(IdsOr(server, 4), (IdList{2, 4, 6, 8, 10}));
  EXPECT_EQ(Number(server.Search("@2 OR @3")), 5);
  EXPECT_EQ(IdsOr(server, 5), (IdList{1, 3, 5, 6, 7, 9}));

  EXPECT_EQ(Number(server.Search("blue", bob)), 2);
  EXPECT_EQ(U16(ReadBytes(HistoryDir(server, "bob") / "HEAD"), 60), 2);

  server.Must({{"op", "cache_shut"}});
  EXPECT_EQ(IdsOr(server, 4), IdList{kNoSuchResult});
  EXPECT_EQ(Number(server.Search("green")), 1);
  EXPECT_TRUE(fs::exists(head_path));
  EXPECT_EQ(IdsOr(server, 1), (IdList{3, 6, 9}));
}

// Stopping the back-end that keeps histories in memory, while requests hold their users and use
// their lists, frees nothing under them: each opening either finds its history or fails.
TEST(History, TheMemoryBackEndStopsWhileHandlesUseIt) {
  const TestServer server(Catalog());
  std::atomic<bool> is_done = false;
  std::vector<std::thread> workers;
  std::vector<std::atomic<int>> openings(3);
  for (size_t w = 0; w < openings.size(); ++w) {
    workers.emplace_back([&, w] {
      tagYKS_UserDict record{};
      record.history = 3;
      while (!is_done) {
        // Two users share a thread's rounds, so that nodes are shared between threads too.
        const uint32_t user = 900 + static_cast<uint32_t>(w % 2);
        const kvo::HistHandlePtr handle =
            kvo::HistHandleOpenNew(user, record, kvo::HistSharing::kOneThread);
        if (handle) {
          EXPECT_NE(handle->new_number, kvo::kNoResult);
          ++openings[w];
        }
        EXPECT_FALSE(kvo::HistHandleOpen(user, 1));  // nothing is ever committed
      }
    });
  }
  const auto fewest = [&] {
    return std::min({openings[0].load(), openings[1].load(), openings[2].load()});
  };
  const auto all = [&] { return openings[0] + openings[1] + openings[2]; };
  // Each round lets some opening through while the back-end runs, however the threads are served.
  for (int round = 0; round < 200 || fewest() < 100; ++round) {
    ASSERT_LT(round, 1000000);
    ASSERT_TRUE(kvo::HistMemInit(true));
    const int before = all();
    for (int wait = 0; wait < 10000 && all() == before; ++wait) std::this_thread::yield();
    kvo::HistMemFree();
  }
  is_done = true;
  for (std::thread& worker : workers) worker.join();
  EXPECT_GE(fewest(), 100);
  EXPECT_EQ(IdsOr(server, Number(server.Search("green"))), (IdList{3, 6, 9}));
}

// A thread group serves one request at a time and refuses another with this code.
constexpr int kGroupBusy = 18897;

// A request may read the user's own results while it builds one, on threads or not, and requests
// of different users run side by side.
TEST(History, RequestsReadTheirOwnUsersResults) {
  for (const uint32_t threads : {0u, 3u}) {
    const TestServer server(Catalog(100), threads);
    const Json both = {{"databases", {"d1", "d2"}}};
    const Json bob = {{"user", "bob"}, {"databases", {"d1", "d2"}}};
    ASSERT_EQ(Number(server.Search("red", both)), 1);
    ASSERT_EQ(Number(server.Search("green", bob)), 1);
    std::vector<std::thread> workers;
    std::vector<IdList> found(4);
    for (size_t w = 0; w < found.size(); ++w) {
      workers.emplace_back([&, w] {
        const Json& who = w % 2 == 0 ? both : bob;
        for (int round = 0; round < 5; ++round) {
          // The workers share one thread group: a request that finds it busy is made again.
          Json report;
          do {
            report = server.Search(w % 2 == 0 ? "@1 AND green" : "@1 AND blue", who);
          } while (ErrorOf(report) == kGroupBusy);
          found[w] = report["ok"] == true ? IdsOr(server, report["result"], w % 2 == 0 ? "" : "bob")
                                          : IdList{static_cast<uint32_t>(ErrorOf(report))};
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
    for (size_t w = 0; w < found.size(); ++w) {
      const IdList expected = w % 2 == 0 ? IdList{3, 9, 3} : IdList{6, 6};
      EXPECT_EQ(found[w], expected) << threads;
    }
  }
}

}  // namespace
