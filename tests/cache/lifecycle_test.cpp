// Starting, loading, idling and shutting the cache through the exports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "store/budget.h"
#include "store/file_ops.h"
#include "store/retcachefs.h"
#include "support/test_records.h"
#include "support/test_server.h"

namespace {

namespace fs = std::filesystem;

Json Catalog() {
  Json records = Json::array();
  for (int i = 1; i <= 30; ++i) {
    records.push_back({{"body", i % 3 == 0 ? "pine wood" : "iron"}, {"n", i}, {"tag", "t"}});
  }
  return {{"databases", Json::array({BodyNumberTagDatabase("shop", "admin", records)})}};
}

Json Start(const TestServer& server, Json more = Json::object()) {
  more.update({{"op", "cache_start"}});
  if (!more.contains("megabytes")) more["megabytes"] = 128;
  return server.Call(more)["value"];
}

fs::path DebugLog() {
  char directory[Y_PATH_SIZE];
  EXPECT_TRUE(YKF_GetRetievalHistDir(directory, 0, 1));
  return fs::path(directory) / "debug.log";
}

size_t LinesOf(const fs::path& path) {
  std::ifstream in(path);
  size_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

TEST(CacheLifecycle, StartsOnlyOnceAndWithEnoughMemory) {
  const TestServer server(Catalog());
  EXPECT_EQ(Start(server, {{"megabytes", 127}}), 0);
  EXPECT_EQ(&kvo::ResultFileOps(), &kvo::DiskFileOps());
  EXPECT_EQ(Start(server), 96);
  EXPECT_NE(&kvo::ResultFileOps(), &kvo::DiskFileOps());
  EXPECT_EQ(Start(server, {{"megabytes", 4096}}), 1);
  server.Must({{"op", "cache_shut"}});
  EXPECT_EQ(&kvo::ResultFileOps(), &kvo::DiskFileOps());
  // Large sizes do not overflow: three quarters of a million megabytes are usable.
  EXPECT_EQ(Start(server, {{"megabytes", 1'000'000}}), 750'000);
  server.Must({{"op", "cache_shut"}});
}

TEST(CacheLifecycle, WithoutMemoryFilesTheTableStaysTheKits) {
  const TestServer server(Catalog());
  EXPECT_EQ(Start(server, {{"memory_files", 0}}), 96);
  EXPECT_EQ(&kvo::ResultFileOps(), &kvo::DiskFileOps());
  EXPECT_EQ(server.Search("pine")["hits"], 10);
  server.Must({{"op", "cache_shut"}});
}

// Only a directory that the start made is removed, by a failed start or by the shut.
TEST(CacheLifecycle, RemovesOnlyTheDirectoryThatItMade) {
  TestServer server(Catalog());
  const fs::path own = server.home().path() / "own";
  fs::create_directory(own);
  std::ofstream(own / "keep") << "the host's";
  const fs::path made = server.home().path() / "made";

  for (const fs::path& directory : {own, fs::path()}) {
    EXPECT_EQ(Start(server, {{"directory", directory.string()}, {"create_directory", 1}}), 96);
    server.Must({{"op", "cache_shut"}});
  }
  EXPECT_TRUE(fs::exists(own / "keep"));

  EXPECT_EQ(Start(server, {{"directory", made.string()}, {"create_directory", 1}}), 96);
  EXPECT_TRUE(fs::is_directory(made));
  server.Must({{"op", "cache_shut"}});
  EXPECT_FALSE(fs::exists(made));
}

int FailSpillDirectories(Y_FileCall call, const char* path) {
  return call != Y_FILE_CALL_DIRECTORY ||
         std::string_view(path).find("cache/17") == std::string_view::npos;
}

// A failed start leaves nothing behind, and a later one works.
TEST(CacheLifecycle, AFailedStartUndoesItself) {
  TestServer server(Catalog());
  const fs::path made = server.home().path() / "made";
  Y_SetFileHook(FailSpillDirectories);
  EXPECT_EQ(Start(server, {{"directory", made.string()}, {"create_directory", 1}}), -1);
  Y_SetFileHook(nullptr);
  EXPECT_FALSE(fs::exists(made));
  EXPECT_EQ(&kvo::ResultFileOps(), &kvo::DiskFileOps());
  EXPECT_EQ(server.Search("pine")["hits"], 10);
  EXPECT_EQ(Start(server), 96);
  EXPECT_EQ(server.Search("pine")["hits"], 10);
  server.Must({{"op", "cache_shut"}});
}

// Results made while the cache ran in a history that is on disk stay there after the shut.
TEST(CacheLifecycle, SearchesGoOnAfterTheShut) {
  const TestServer server(Catalog());
  const Json before = server.Search("pine", {{"sort", "-n"}});
  Start(server);
  server.Must({{"op", "cache_load"}, {"database", "shop"}, {"column", "DATA"}});
  const Json during = server.Search("pine", {{"sort", "-n"}});
  const Json repeated = server.Search("pine", {{"sort", "-n"}});
  EXPECT_NE(during["result"], repeated["result"]);
  server.Must({{"op", "cache_shut"}});
  const IdList expected = {30, 27, 24, 21, 18, 15, 12, 9, 6, 3};
  for (const Json& report : {before, during, repeated}) {
    EXPECT_EQ(server.FetchIds(report["result"]), expected);
  }
  EXPECT_EQ(server.FetchIds(server.Search("pine", {{"sort", "-n"}})), expected);
}

TEST(CacheLifecycle, TheDebugCommandAppendsALine) {
  const TestServer server(Catalog());
  Start(server);
  const size_t lines = LinesOf(DebugLog());
  EXPECT_GE(lines, 1u);
  const Json reply = server.Search("$$QZWPRBKM$$_CACHE");
  EXPECT_EQ(ErrorOf(reply), 18899);
  EXPECT_EQ(PromptOf(reply), "CACHE_DEBUG");
  EXPECT_EQ(LinesOf(DebugLog()), lines + 1);
  std::ifstream in(DebugLog());
  std::string line;
  std::getline(in, line);
  EXPECT_NE(line.find("\tReferFileNum="), std::string::npos) << line;
  EXPECT_NE(line.find(", ConfigureSize=25165824"), std::string::npos) << line;
  server.Must({{"op", "cache_shut"}});
}

TEST(CacheLifecycle, LoadsRecordDataOnly) {
  const TestServer server(Catalog());
  const auto load = [&](const Json& more) {
    Json request = {{"op", "cache_load"}, {"database", "shop"}};
    request.update(more);
    return server.Call(request)["value"];
  };
  EXPECT_EQ(load({{"column", "data"}}), 0);  // not started
  Start(server);
  EXPECT_EQ(load({{"column", "data"}}), 1);
  EXPECT_EQ(load({{"column", "n"}}), 1);  // a column's index is the kernel's
  EXPECT_EQ(load({{"column", "nothing"}}), -1);
  EXPECT_EQ(load({{"database", "nowhere"}, {"column", "data"}}), -1);
  server.Must({{"op", "cache_shut"}});
}

}  // namespace

struct Calls {
  std::vector<std::pair<uint32_t, uintptr_t>> seen;
  size_t answer_zero_at = SIZE_MAX;
};

int Y_CALLBACK Note(void* argument, uint32_t code, uintptr_t a, uintptr_t b) {
  Calls& calls = *static_cast<Calls*>(argument);
  calls.seen.emplace_back(code, code == YKS_LOAD_BEGIN ? b != 0 : a);
  if (code == YKS_LOAD_PROGRESS && a == 100) calls.seen.emplace_back(code, b);
  return calls.seen.size() != calls.answer_zero_at;
}

// With 30 records every record is a step of its own, and the last call counts those cached.
TEST(CacheLifecycle, LoadTellsItsProgressAndCanBeCancelled) {
  const TestServer server(Catalog());
  Start(server);
  const tagYKS_RETSource source{.name = "shop"};
  Calls calls;
  EXPECT_EQ(YKF_LoadRetrievalCache(&source, "Data", Note, &calls), 1);
  std::vector<std::pair<uint32_t, uintptr_t>> expected = {{YKS_LOAD_BEGIN, 1}};
  for (uintptr_t n = 1; n <= 30; ++n) expected.emplace_back(YKS_LOAD_PROGRESS, n);
  expected.insert(expected.end(), {{YKS_LOAD_PROGRESS, 100}, {YKS_LOAD_PROGRESS, 30}});
  EXPECT_EQ(calls.seen, expected);

  Calls cancelling{.answer_zero_at = 5};
  EXPECT_EQ(YKF_LoadRetrievalCache(&source, "DATA", Note, &cancelling), -1);
  EXPECT_EQ(cancelling.seen.size(), 5u);
  server.Must({{"op", "cache_shut"}});
}

constinit int64_t now = 1'700'000'000;
int64_t Now() { return now; }

// Ages are read from the kit's clock, which the test moves on.
class CacheIdle : public testing::Test {
 protected:
  CacheIdle() { Y_SetClock(Now); }
  ~CacheIdle() override { Y_SetClock(nullptr); }
  void Idle(int64_t seconds) {
    now += seconds;
    server.Must({{"op", "cache_idle"}});
  }

  TestServer server{Catalog()};
};

// Validation runs once a minute; the first idle call only starts its clock.
TEST_F(CacheIdle, DropsAnEntryWhoseDatabaseChanged) {
  Start(server);
  const uint64_t empty = kvo::cache_budget.total;
  server.Must({{"op", "cache_load"}, {"database", "shop"}, {"column", "DATA"}});
  const uint64_t loaded = kvo::cache_budget.total;
  EXPECT_GT(loaded, empty);
  Idle(0);
  server.Must({{"op", "delete"}, {"database", "shop"}, {"ids", {3}}});
  Idle(59);
  EXPECT_EQ(kvo::cache_budget.total, loaded);
  Idle(1);
  EXPECT_EQ(kvo::cache_budget.total, empty);
  EXPECT_EQ(server.FetchIds(server.Search("pine", {{"sort", "n"}})),
            (IdList{6, 9, 12, 15, 18, 21, 24, 27, 30}));
  server.Must({{"op", "cache_shut"}});
}

// A purge for short memory that leaves the entries holding little asks for no purge of all: record
// data loaded again afterwards stays. The file system's own share of the total is no entry's.
TEST_F(CacheIdle, AShortagePurgedAwayLeavesNoPurgePending) {
  Start(server);
  const uint64_t empty = kvo::cache_budget.total;
  const Json load = {{"op", "cache_load"}, {"database", "shop"}, {"column", "DATA"}};
  server.Must(load);
  const uint64_t loaded = kvo::cache_budget.total;
  ASSERT_GT(loaded, empty);
  Idle(0);  // starts the validation clock

  const uint64_t configured = kvo::cache_budget.configured;
  kvo::cache_budget.configured = loaded;  // full for this one call
  Idle(1);
  kvo::cache_budget.configured = configured;
  EXPECT_LT(kvo::cache_budget.total, loaded);

  server.Must(load);
  EXPECT_EQ(kvo::cache_budget.total, loaded);
  Idle(1);
  EXPECT_EQ(kvo::cache_budget.total, loaded);
  server.Must({{"op", "cache_shut"}});
}

// Under pressure the trim frees the files that only the cache refers to, and a stored result
// whose file has gone is not used.
TEST_F(CacheIdle, TrimsUnnamedFilesUnderPressure) {
  Start(server);
  const IdList expected = server.FetchIds(server.Search("(pine OR n > 20) NOT n > 25"));
  for (int round = 0; round < 2; ++round) {
    for (const char* query : {"pine OR n > 20", "(pine OR n > 20) NOT n > 25"}) {
      server.Must({{"op", "remove"}, {"result", server.Search(query)["result"]}});
    }
  }
  const size_t files = kvo::CacheFsCount().files;
  EXPECT_GT(files, 0u);
  const uint64_t configured = kvo::cache_budget.configured;
  kvo::cache_budget.configured = (kvo::cache_budget.total + kvo::cache_budget.files) * 10 / 9;
  Idle(1);
  kvo::cache_budget.configured = configured;
  EXPECT_LT(kvo::CacheFsCount().files, files);
  EXPECT_EQ(server.FetchIds(server.Search("(pine OR n > 20) NOT n > 25")), expected);
  server.Must({{"op", "cache_shut"}});
}

// A catalog loaded again may take a right away or give a database other records. The cache
// outlives neither.
std::vector<Json> AcrossReloads(bool cache) {
  const auto catalog = [](bool granted, const char* word) {
    Json with = Catalog();
    with["databases"][0]["records"][2]["body"] = word;
    with["users"] = {{{"name", "bob"}, {"grants", {{{"on", "shop"}}}}},
                     {{"name", "admin"}, {"administrator", true}}};
    if (!granted) with["users"][0]["grants"] = Json::array();
    return with;
  };
  TestServer server(catalog(true, "pine wood"));
  if (cache) {
    EXPECT_EQ(Start(server), 96);
  }
  std::vector<Json> replies;
  const auto search = [&] {
    for (int twice = 0; twice < 2; ++twice) {
      Json reply = server.Search("pine NOT n > 20", {{"sort", "-n"}});
      replies.push_back({reply.value("hits", -1), ErrorOf(reply)});
      if (reply.value("hits", 0) > 0) replies.push_back(server.FetchIds(reply));
    }
  };
  search();
  server.home().Load(catalog(true, "stone"));
  search();
  server.home().Load(catalog(false, "stone"));
  search();
  if (cache) server.Must({{"op", "cache_shut"}});
  return replies;
}

TEST(CacheLifecycle, OutlivesNoReload) { EXPECT_EQ(AcrossReloads(true), AcrossReloads(false)); }
