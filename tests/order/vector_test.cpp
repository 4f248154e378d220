/*
 * Tests the sort keys that a search keeps when asked for a "vector": reading them by window, in
 * pages through a callback, and from the file behind them. Rows are written as rank, bar and key,
 * with ranks counted from 1. The tests also replace the vector by sorting again, damage its file
 * and let it grow with its result.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "kvosearch.h"
#include "shop.h"

namespace {

using testing::ElementsAre;

int WindowError(const TestServer& server, const Json& report, int first, int count) {
  return ErrorOf(server.Call(Request("sort_keys", report, {{"first", first}, {"count", count}})));
}

TEST(SortVector, DeliversWindowsInBothDirections) {
  // Sorted upwards the ranks are a, b, c, d and then the null, whose key reads as empty.
  const TestServer server(Catalog({ValueDatabase("d", "string", {"d", "b", nullptr, "a", "c"})}));
  const Json report = server.Search("goods", {{"sort", "v"}, {"vector", 1}});
  EXPECT_THAT(KeyRows(server, report, {{"first", 4}, {"count", 9}}), ElementsAre("4|d", "5|"));
  EXPECT_THAT(KeyRows(server, report, {{"first", 3}, {"count", 10}, {"backward", 1}}),
              ElementsAre("3|c", "2|b", "1|a"));
  // Positions past the end use up the count: 7, 6, 5 and 4 are asked for, and two of them exist.
  EXPECT_THAT(KeyRows(server, report, {{"first", 7}, {"count", 4}, {"backward", 1}}),
              ElementsAre("5|", "4|d"));
  EXPECT_EQ(WindowError(server, report, 6, 1), 18533);
  EXPECT_EQ(WindowError(server, report, 0, 1), 17400);
  EXPECT_EQ(WindowError(server, report, 1, 0), 17400);

  server.Must(Request("sort", report, {{"sort", "-v"}, {"sort_limit", 2}, {"vector", 1}}));
  EXPECT_THAT(KeyRows(server, report), ElementsAre("1|d", "2|c"));
  // Sorting again without "vector" leaves no keys to read, so even rank 1 fails.
  server.Must(Request("sort", report, {{"sort", "v"}}));
  EXPECT_EQ(WindowError(server, report, 1, 1), 18533);
}

TEST(SortVector, ALongOneComesInPagesUntilTheCallbackHasEnough) {
  Json texts;
  std::vector<std::string> rows;
  for (int i = 1; i <= 3000; ++i) {
    // Starting from 10001 keeps the numbers at five digits, so text order equals record order and
    // the expected rows can be built in the same loop.
    texts.push_back(std::to_string(10000 + i) + std::string(200, 'x'));
    rows.push_back(std::to_string(i) + "|" + texts.back().get<std::string>());
  }
  const TestServer server(Catalog({ValueDatabase("d", "string", texts)}));
  const Json report = server.Search("goods", {{"sort", "v"}, {"vector", 1}});
  EXPECT_EQ(KeyRows(server, report), rows);

  struct Pages {
    static int Y_CALLBACK TakeTwo(void* argument, const tagYKS_RETSortPage* page) {
      auto& counts = *static_cast<std::vector<uint32_t>*>(argument);
      counts.push_back(page->record_count);
      // The new page is already counted here, so the first call asks for more and the second stops
      // the delivery.
      return counts.size() < 2;
    }
  };
  std::vector<uint32_t> counts;
  const tagYKS_RETSortGet request{server.user_id(), report["result"], 1, 3000, 0,
                                  Pages::TakeTwo,   &counts};
  EXPECT_EQ(YKF_GetRetrievalSort(&request), 0);
  // A page holds 262144 / 216 = 1213 whole records, so 3000 would need a third page. Stopping
  // early still returns 0.
  EXPECT_THAT(counts, ElementsAre(256 * 1024 / 216, 256 * 1024 / 216));
}

TEST(SortVector, HasItsDocumentedLayoutAndIsCheckedWhenRead) {
  const TestServer server(Catalog({ValueDatabase("d", "string", {"b", "a"})}));
  const Json report = server.Search("%", {{"sort", "v"}, {"vector", 1}});
  const auto path = HistoryDirectory(server) / (report["result"].dump() + ".VECT");
  std::vector<uint32_t> words(std::filesystem::file_size(path) / 4);
  const auto size = static_cast<std::streamsize>(words.size() * 4);
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(words.data()), size);
  // The slots are 64-bit byte offsets, low word first. Ten header words and three slots take 40 +
  // 24 = 64 bytes, where the first key begins. Keys here take 12 bytes, and the last slot, 88, is
  // the end of the file.
  ASSERT_THAT(words, ElementsAre(3, 1, 2, 0, 0, 0, 0, 0, 0, 0,  // the header
                                 64, 0, 76, 0, 88, 0,           // the slots
                                 0, 3, 0x0061FF02, 0, 3, 0x0062FF02));

  // Pairs of word index and new value. For example, {12, 60} moves the second key's offset before
  // the first key, and {14, 99} puts the end beyond the file.
  const std::pair<size_t, uint32_t> damages[] = {{0, 0},   {0, 1 << 30}, {1, 2},
                                                 {2, 0},   {2, 900},     {12, 60},
                                                 {14, 99}, {17, 2},      {18, 0x6161FF02}};
  for (const auto& [index, value] : damages) {
    std::vector<uint32_t> damaged = words;
    damaged[index] = value;
    // The temporary stream closes at the end of this statement, so the damage is in the file
    // before the next call reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(damaged.data()), size);
    EXPECT_EQ(WindowError(server, report, 1, 2), 18554) << index << " " << value;
  }
}

TEST(SortVector, GrowsWithAnIncrementalResult) {
  Json values;
  // As 7 and 3001 share no factor, ids 1 to 3000 give the values 1 to 3000 once each. Without ties
  // the order is unambiguous: id 1715 gives 12005 % 3001 = 1 and comes first.
  for (int id = 1; id <= 3000; ++id) values.push_back(id * 7 % 3001);
  const TestServer server(Catalog({ValueDatabase("d", "int32", values)}));
  const Json report =
      server.Search("goods", {{"sort", "v"}, {"top", 100}, {"incremental", 1}, {"vector", 1}});
  // This must be read before the window of 700, which reaches past the top 100 and makes the
  // result grow.
  const std::vector<std::string> early = KeyRows(server, report, {{"first", 1}, {"count", 5}});
  const std::vector<std::string> rows = KeyRows(server, report, {{"first", 1}, {"count", 700}});
  ASSERT_EQ(rows.size(), 700u);
  EXPECT_EQ(early, std::vector(rows.begin(), rows.begin() + 5));
  const Json fetched = server.Must(Request("fetch", report, {{"first", 1}, {"count", 700}}));
  for (size_t at = 0; at < rows.size(); ++at) {
    const int id = fetched["records"][at]["id"];
    ASSERT_EQ(rows[at], std::to_string(at + 1) + "|" + std::to_string(id * 7 % 3001));
  }
}

}  // namespace
