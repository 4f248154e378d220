// Reading a stored result by lists of its delivered positions, in any order and beyond its end.
#include <gtest/gtest.h>

#include "history/history_files.h"

namespace {

using namespace history_test;
namespace fs = std::filesystem;

constexpr uint32_t kBeyondResult = 18533;
constexpr size_t kExhausted = 108;
constexpr size_t kEvaluated = 116;

Json Catalog() {
  return {{"users", {{{"name", "ann"}, {"history", 5}}}},
          {"databases", {Colours("d1", 10), Colours("d2", 7), Colours("big", 2500)}}};
}

// The ids at the positions, or the error code as the only element.
IdList At(const TestServer& server, int result, const Json& positions) {
  return FetchedIdsOr(server, {{"result", result}, {"positions", positions}});
}

// A word of a result's entry in "HEAD".
uint32_t EntryWord(const TestServer& server, int result, size_t offset) {
  const Bytes head = ReadBytes(HistoryDir(server) / "HEAD");
  for (size_t at = kHeadHeaderSize; at + kHeadEntrySize <= head.size(); at += kHeadEntrySize) {
    if (U16(head, at) == result) return U32(head, at + offset);
  }
  ADD_FAILURE() << "result " << result << " is not listed";
  return 0;
}

struct Read {
  Json positions;
  IdList ids;
};

// "red OR green" finds 1 3 5 6 7 9 in d1 and 1 3 5 6 7 in d2, stored in that order. Sorted by
// descending n, ties between the databases in either order, they come 9 7 7 6 6 5 5 3 3 1 1.
TEST(RangeRead, PagesGoForwardsBackwardsAndStopAtTheEnd) {
  const TestServer server(Catalog());
  const int result = server.Search("red OR green", {{"databases", {"d1", "d2"}}})["result"];
  const std::vector<Read> stored = {
      {{1, 2, 3, 4}, {1, 3, 5, 6}},
      {{11, 10, 9}, {7, 6, 5}},     // backwards: in the order asked
      {{6, 7}, {9, 1}},             // across the databases
      {{10, 11, 12, 13}, {6, 7}},   // a window past the end gives what is there
      {{12, 13}, {kBeyondResult}},  // and none, when nothing is
      {{2, 0, 3}, {3}},             // 0 ends the list
      {{0, 3}, {kBeyondResult}},
  };
  for (const Read& read : stored) {
    EXPECT_EQ(At(server, result, read.positions), read.ids) << read.positions;
  }

  server.Must({{"op", "sort"}, {"result", result}, {"sort", "-n"}});
  const std::vector<Read> sorted = {
      {{1, 2, 3}, {9, 7, 7}}, {{4, 5, 6, 7}, {6, 6, 5, 5}}, {{11, 10, 9}, {1, 1, 3}},
      {{8, 1}, {3, 9}},       {{10, 11, 12}, {1, 1}},       {{12}, {kBeyondResult}},
  };
  for (const Read& read : sorted) {
    EXPECT_EQ(At(server, result, read.positions), read.ids) << read.positions;
  }
}

// An incremental result holds the newest records first (d2 before d1) and finds more as its
// positions are read: 7 6 5 3 1 of d2, then 9 7 6 5 3 1 of d1. The first pass finds three.
TEST(RangeRead, IncrementalPagesCrossItsExtensions) {
  const TestServer server(Catalog());
  const Json incremental = {{"databases", {"d1", "d2"}}, {"limit_records", 1}, {"record_limit", 3}};
  const int result = server.Search("red OR green", incremental)["result"];
  ASSERT_EQ(EntryWord(server, result, kEvaluated), 3u);
  const std::vector<Read> reads = {
      {{5, 4, 3, 2, 1}, {1, 3, 5, 6, 7}},  // backwards, beyond the first pass
      {{9, 1, 4, 11}, {5, 7, 3, 1}},       // into the next database
      {{10, 11, 12}, {3, 1}},
      {{12}, {kBeyondResult}},
  };
  for (const Read& read : reads) {
    EXPECT_EQ(At(server, result, read.positions), read.ids) << read.positions;
  }
  EXPECT_EQ(EntryWord(server, result, kEvaluated), 11u);
  EXPECT_EQ(EntryWord(server, result, kExhausted), 1u);
}

// A read may reach at most 10240 positions, counting two of look-ahead, beyond those evaluated;
// one that reaches further evaluates nothing.
TEST(RangeRead, AReadTooFarBeyondTheEvaluatedFailsAndEvaluatesNothing) {
  const TestServer server(Catalog());
  const Json incremental = {{"databases", {"d1", "d2"}}, {"limit_records", 1}, {"record_limit", 3}};
  const int result = server.Search("red OR green", incremental)["result"];
  const uint32_t evaluated = EntryWord(server, result, kEvaluated);
  ASSERT_EQ(evaluated, 3u);

  EXPECT_EQ(At(server, result, {evaluated + 10239}), IdList{kBeyondResult});
  EXPECT_EQ(EntryWord(server, result, kEvaluated), evaluated);
  EXPECT_EQ(EntryWord(server, result, kExhausted), 0u);

  EXPECT_EQ(At(server, result, {1, evaluated + 10238}), IdList{7});
  EXPECT_EQ(EntryWord(server, result, kEvaluated), 11u);
  EXPECT_EQ(EntryWord(server, result, kExhausted), 1u);
}

// "red" with its best 10 by ascending n, searched incrementally in windows of 1000 ids from the
// highest, 2500, down: the first pass has 10 after 2499..2481 but goes on to the window's end, so
// it looks at 2500..1501 and keeps its 500 odd ids, of which 1501 1503 .. 1519 are the best and
// 1521 .. 1539 the next. It estimates 500 x (1500 / 1000 + 1) = 1250 hits. Without a window the
// whole database is searched and the best are 1 3 .. 19.
TEST(RangeRead, ASortedIncrementalPassSearchesToTheEndOfItsWindow) {
  const TestServer server(Catalog());
  const auto odd = [](uint32_t first, uint32_t count) {
    IdList ids;
    for (uint32_t i = 0; i < count; ++i) ids.push_back(first + 2 * i);
    return ids;
  };
  const Json page_1 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const Json page_2 = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  Json sorted = {{"databases", {"big"}}, {"sort", "n"}, {"top", 10}, {"incremental", 1}};

  sorted["id_window"] = 1000;
  const Json windowed = server.Search("red", sorted);
  ASSERT_EQ(windowed["ok"], true) << windowed.dump();
  EXPECT_EQ(windowed["hits"], 1250);
  EXPECT_EQ(EntryWord(server, windowed["result"], kEvaluated), 500u);
  EXPECT_EQ(At(server, windowed["result"], page_1), odd(1501, 10));
  EXPECT_EQ(At(server, windowed["result"], page_2), odd(1521, 10));

  sorted["id_window"] = 0;
  const Json whole = server.Search("red", sorted);
  EXPECT_EQ(whole["hits"], 1250);
  EXPECT_EQ(EntryWord(server, whole["result"], kEvaluated), 1250u);
  EXPECT_EQ(At(server, whole["result"], page_1), odd(1, 10));
}

}  // namespace
