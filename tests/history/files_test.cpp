// The history's files, checked on their bytes against the sizes and offsets of their layouts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "history/history_files.h"

namespace {

using namespace history_test;
namespace fs = std::filesystem;

Json Catalog() {
  return {{"users", {{{"name", "ann"}, {"history", 3}, {"virtual_history", 4}}}},
          {"databases", {Colours("d1", 10), Colours("d2", 7)}}};
}

std::vector<uint32_t> TripleIds(const Bytes& section) {
  std::vector<uint32_t> ids;
  const uint32_t offset = U32(section, 100);
  for (uint32_t i = 0; i < U32(section, 84); ++i) ids.push_back(U32(section, offset + 12 * i));
  return ids;
}

TEST(StoredFiles, HeadStepSectionsAndReportHaveTheirLayout) {
  const TestServer server(Catalog());
  const Json report = server.Must(
      {{"op", "search"}, {"databases", {"d1", "d2"}}, {"query", "red"}, {"history_mode", 1}});
  ASSERT_EQ(report["result"], 1);
  const fs::path dir = HistoryDir(server);

  const Bytes head = ReadBytes(dir / "HEAD");
  ASSERT_EQ(head.size(), kHeadHeaderSize + kHeadEntrySize);
  EXPECT_EQ(U32(head, 0), server.user_id());
  EXPECT_EQ(U16(head, 4 + 20), 3);  // the most results kept, within the user's record
  EXPECT_EQ(U16(head, 60), 1);      // entries
  EXPECT_EQ(U16(head, 62), 2);      // the next number
  const size_t entry = kHeadHeaderSize;
  EXPECT_EQ(U16(head, entry + 0), 1);
  EXPECT_EQ(U16(head, entry + 8), 2);    // records
  EXPECT_EQ(U32(head, entry + 28), 9u);  // 5 odd of 10, 4 of 7
  EXPECT_EQ(U32(head, entry + 32), 9u);
  EXPECT_EQ(U32(head, entry + 40), 1u);
  EXPECT_EQ(U16(head, entry + 46), 2);  // the highest database sequence number

  const Bytes step = ReadBytes(dir / "1.STEP");
  const uint32_t records = U32(head, entry + 12);
  ASSERT_EQ(step.size(), records + 2 * kDatabaseRecordSize);
  for (const uint16_t sequence : {1, 2}) {
    const size_t record = records + (sequence - 1) * kDatabaseRecordSize;
    EXPECT_NE(U32(step, record + 0), 0u);
    EXPECT_EQ(U32(step, record + 76), sequence == 1 ? 5u : 4u);
    EXPECT_EQ(U16(step, record + 94), sequence);

    // A single word is an index object: its note, then a page table of one word, not yet made.
    const Bytes section = ReadBytes(dir / ("1.SECT_" + std::to_string(U16(step, record + 92))));
    ASSERT_EQ(section.size(), kDatabaseRecordSize + kIndexRecordSize + 4);
    EXPECT_EQ(section.substr(0, 76), step.substr(record, 76));
    EXPECT_EQ(U32(section, 8) & (4 | 32), 4u | 32u);
    EXPECT_EQ(U32(section, 96), kDatabaseRecordSize);
    EXPECT_EQ(U32(section, 100), kDatabaseRecordSize + kIndexRecordSize);
    EXPECT_EQ(U32(section, kDatabaseRecordSize), kIndexRecordSize);
    EXPECT_STREQ(section.c_str() + kDatabaseRecordSize + 160, "red");
    EXPECT_EQ(U32(section, kDatabaseRecordSize + kIndexRecordSize), 0u);
  }

  const Bytes list = ReadBytes(dir / "1.LIST");
  ASSERT_EQ(list.size(), 56 + 2 * 100);
  EXPECT_EQ(U16(list, 0), 1);
  EXPECT_EQ(U32(list, 12), 9u);
  EXPECT_EQ(U32(list, 32), 2u);
  EXPECT_STREQ(list.c_str() + 56, "d1");
  EXPECT_EQ(U32(list, 56 + 80), 5u);
  EXPECT_EQ(U32(list, 156 + 80), 4u);
  EXPECT_EQ(U32(list, 156 + 96), 0u);  // no prompt
}

TEST(StoredFiles, PlainListHoldsAscendingTriplesAndAnErrorPromptFollowsItsEntry) {
  const TestServer server(Catalog());
  const Json report = server.Call({{"op", "search"},
                                   {"databases", {"d1", "nowhere"}},
                                   {"query", "red OR green"},
                                   {"history_mode", 1}});
  const fs::path dir = HistoryDir(server);
  const Bytes section = ReadBytes(dir / "1.SECT_1");
  EXPECT_EQ(U32(section, 8) & 4, 0u);
  EXPECT_EQ(U32(section, 76), 6u);
  EXPECT_THAT(TripleIds(section), testing::ElementsAre(1, 3, 5, 6, 7, 9));
  EXPECT_GE(U32(section, 100), kDatabaseRecordSize);
  EXPECT_LE(U32(section, 100) + 6 * 12, section.size());

  const Bytes list = ReadBytes(dir / "1.LIST");
  const std::string prompt = report["entries"][1]["prompt"];
  ASSERT_FALSE(prompt.empty());
  ASSERT_EQ(list.size(), 56 + 100 + 100 + prompt.size() + 1);
  EXPECT_EQ(U32(list, 156 + 92), report["entries"][1]["error"].get<uint32_t>());
  EXPECT_EQ(U32(list, 156 + 96), prompt.size() + 1);
  EXPECT_EQ(list.substr(256), prompt + '\0');
}

TEST(StoredFiles, IncrementalResultKeepsItsRequestAndSegments) {
  const TestServer server(Catalog());
  const Json report = server.Search("red OR blue", {{"limit_records", 1}, {"record_limit", 3}});
  const fs::path dir = HistoryDir(server);
  const Bytes desc = ReadBytes(dir / "1.DESC");
  ASSERT_EQ(desc.size(), 288 + 64 + 4 + 12);  // "ann", "red OR blue"
  EXPECT_EQ(U32(desc, 0), 0u);
  EXPECT_STREQ(desc.c_str() + 288, "d1");
  EXPECT_EQ(desc.substr(288 + 64), std::string("ann\0red OR blue\0", 16));

  // The first pass: a segment of the three newest records in a directory block.
  const Bytes section = ReadBytes(dir / "1.SECT_1");
  const uint32_t directory = U32(section, 148);
  ASSERT_NE(directory, 0u);
  ASSERT_LE(directory + 4088, section.size());
  EXPECT_EQ(U32(section, directory + 4), 1u);
  const size_t segment = directory + 8;
  EXPECT_EQ(U32(section, segment + 0), segment);
  EXPECT_EQ(U32(section, segment + 8), 3u);
  const uint32_t triples = U32(section, segment + 12);
  EXPECT_EQ(U32(section, triples), 8u);
  EXPECT_EQ(U32(section, triples + 24), 10u);
  EXPECT_EQ(U32(section, 156), 8u);  // resumes below 8
  EXPECT_EQ(U32(section, 160), 2u);  // evaluated
  EXPECT_EQ(U32(section, 168), 3u);

  // Reading on finds the rest.
  EXPECT_EQ(server.FetchIds(report, {{"count", 20}}), (IdList{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

// An incremental search of a single word without a sort counts the word's records by its index and
// searches nothing until they are read: it has found 3 of the records that it wants, if there are
// so many. A later database, once the earlier have found those, is taken to hold as many for each
// of its records. The last database is searched first.
TEST(StoredFiles, AnIncrementalSingleWordIsCountedAndLaterDatabasesEstimated) {
  const TestServer server(Catalog());
  const fs::path dir = HistoryDir(server);
  const Json incremental = {{"limit_records", 1}, {"record_limit", 3}};
  Json report = server.Search("red", incremental);
  ASSERT_EQ(ErrorOf(report), 0) << PromptOf(report);
  EXPECT_EQ(report["hits"], 5);
  Bytes section = ReadBytes(dir / "1.SECT_1");
  EXPECT_EQ(U32(section, 148), 0u);  // no segment
  EXPECT_EQ(U32(section, 160), 1u);  // not evaluated
  EXPECT_EQ(U32(section, 168), 3u);
  EXPECT_EQ(U32(section, 172), 5u);
  EXPECT_EQ(server.FetchIds(report, {{"count", 20}}), (IdList{9, 7, 5, 3, 1}));
  section = ReadBytes(dir / "1.SECT_1");
  EXPECT_NE(U32(section, 148), 0u);
  EXPECT_EQ(U32(section, 160), 2u);

  // "blue": 3 of the 7 records of d2, then 10 x 3 / 7 of d1's.
  Json both = incremental;
  both["databases"] = {"d1", "d2"};
  report = server.Search("blue", both);
  ASSERT_EQ(ErrorOf(report), 0) << PromptOf(report);
  EXPECT_EQ(report["hits"], 3 + 4);
  std::map<std::string, int> hits;
  for (const Json& entry : report["entries"]) hits[entry["name"]] = entry["hits"];
  EXPECT_EQ(hits, (std::map<std::string, int>{{"d1", 4}, {"d2", 3}}));
  EXPECT_EQ(server.FetchIds(report, {{"count", 20}}), (IdList{6, 4, 2, 10, 8, 6, 4, 2}));

  // A sort wants the records themselves.
  Json sorted = incremental;
  sorted["sort"] = "-n";
  report = server.Search("red", sorted);
  ASSERT_EQ(ErrorOf(report), 0) << PromptOf(report);
  section = ReadBytes(dir / (std::to_string(report["result"].get<int>()) + ".SECT_1"));
  EXPECT_NE(U32(section, 148), 0u);
  EXPECT_EQ(U32(section, 160), 2u);
}

// A section that would grow beyond where its offsets reach fails the read that would extend it,
// and what was searched before stays readable.
TEST(StoredFiles, ASectionBeyondItsOffsetsFailsTheReadThatWouldGrowIt) {
  const TestServer server(Catalog());
  const Json report = server.Search("red OR blue", {{"limit_records", 1}, {"record_limit", 3}});
  const fs::path section = HistoryDir(server) / "1.SECT_1";
  fs::resize_file(section, (uint64_t{1} << 32) - 64);  // sparse: it takes no room
  const Json grown = server.Call({{"op", "fetch"}, {"result", 1}, {"first", 1}, {"count", 20}});
  EXPECT_NE(grown["ok"], true) << grown.dump();
  EXPECT_NE(ErrorOf(grown), 0);
  EXPECT_EQ(server.FetchIds(report, {{"count", 2}}), (IdList{10, 9}));
  fs::remove(section);
}

// Pages of an incremental result, read one after another, give every match once, also where a
// page ends within a pass or a database.
TEST(StoredFiles, PagesOfAnIncrementalResultGiveEveryMatchOnce) {
  const TestServer server(Catalog());
  for (const int page : {1, 2, 3, 4}) {
    const Json report = server.Search(
        "red OR green", {{"databases", {"d1", "d2"}}, {"limit_records", 1}, {"record_limit", 3}});
    IdList ids;
    for (int first = 1; first <= 13; first += page) {
      const Json reply = server.Call(
          {{"op", "fetch"}, {"result", report["result"]}, {"first", first}, {"count", page}});
      if (reply["ok"] != true) break;
      for (const Json& record : reply["records"]) ids.push_back(record["id"]);
    }
    // The newer database is searched first.
    EXPECT_EQ(ids, (IdList{7, 6, 5, 3, 1, 9, 7, 6, 5, 3, 1})) << page;
    const Json beyond =
        server.Call({{"op", "fetch"}, {"result", report["result"]}, {"first", 12}, {"count", 1}});
    EXPECT_EQ(ErrorOf(beyond), 18533) << page;
  }
}

TEST(StoredFiles, VirtualResultsAreListedInTheirRing) {
  const TestServer server(Catalog());
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(server.Search("blue", {{"history_mode", -1}})["ok"], true);
  }
  const fs::path ring = HistoryDir(server) / "VIRT";
  const Bytes head = ReadBytes(ring / "HEAD");
  ASSERT_EQ(head.size(), 12 + 4 * 12);
  EXPECT_EQ(U16(head, 0), 4);  // capacity
  EXPECT_EQ(U16(head, 2), 4);  // entries
  EXPECT_EQ(U16(head, 4), 1);  // the fifth has taken slot 0
  EXPECT_EQ(U32(head, 8), 5u);
  EXPECT_FALSE(fs::exists(ring / "1.DESC"));
  for (size_t slot = 0; slot < 4; ++slot) {
    const size_t at = 12 + 12 * slot;
    const uint32_t stored = U32(head, at + 4);
    EXPECT_EQ(U16(head, at), U16(head, at + 2));
    EXPECT_EQ(stored, slot == 0 ? 5u : slot + 1);
    EXPECT_EQ(fs::file_size(ring / (std::to_string(stored) + ".DESC")), U32(head, at + 8));
    EXPECT_EQ(U32(head, at + 8), 288u + 64 + 4 + 5);
  }
  EXPECT_EQ(server.Must({{"op", "check"}, {"result", U16(head, 12)}})["result"], U16(head, 12));

  // Running result 3 again lists the run in slot 1, sharing the stored request of 3, which now
  // answers for the run; the request of 2, whose slot it took, is deleted.
  const Json run = server.Must({{"op", "resume"}, {"result", 3}});
  const int number = run["result"];
  EXPECT_EQ(number, 6);
  const Bytes ran = ReadBytes(ring / "HEAD");
  EXPECT_EQ(U16(ran, 4), 2);
  EXPECT_EQ(U16(ran, 12 + 12), number);
  EXPECT_EQ(U16(ran, 12 + 14), number);
  EXPECT_EQ(U32(ran, 12 + 16), 3u);
  EXPECT_EQ(U16(ran, 36 + 2), number);  // the entry of 3
  EXPECT_FALSE(fs::exists(ring / "2.DESC"));
  EXPECT_TRUE(fs::exists(ring / "3.DESC"));
  EXPECT_EQ(server.Must({{"op", "check"}, {"result", 3}})["result"], number);
  EXPECT_EQ(server.FetchIds(number), (IdList{2, 4, 6, 8, 10}));
}

// Entry word 56 says that every section has weights; word 60 that each section carries the form
// bits of its kind, which a weighted list of triples does not. Neither spares the weighing of an
// index object's pages before a sort by relevance: its result has both.
TEST(StoredFiles, EntryTellsWhetherSectionsAreWeightedAndMarked) {
  const TestServer server(Catalog());
  const fs::path dir = HistoryDir(server);
  struct Case {
    std::string query;
    Json extra;
    uint32_t all_weighted;
    uint32_t marked;
    bool is_index_object;
  };
  const Json incremental = {{"limit_records", 1}, {"record_limit", 3}};
  const std::vector<Case> cases = {
      {"red", Json::object(), 1, 1, true},            // an index object is no list of triples
      {"red OR green", Json::object(), 1, 0, false},  // a list of triples with weights
      {"red OR green", incremental, 1, 0, false},     // segments with weights
  };
  for (const Case& each : cases) {
    const Json report = server.Search(each.query, each.extra);
    ASSERT_EQ(report["ok"], true) << report.dump();
    const Bytes head = ReadBytes(dir / "HEAD");
    const size_t entry = kHeadHeaderSize + kHeadEntrySize * (U16(head, 60) - 1);
    ASSERT_EQ(U16(head, entry), report["result"].get<int>());
    EXPECT_EQ(U32(head, entry + 56), each.all_weighted) << each.query << each.extra;
    EXPECT_EQ(U32(head, entry + 60), each.marked) << each.query << each.extra;
    const Bytes step = ReadBytes(dir / (std::to_string(U16(head, entry)) + ".STEP"));
    EXPECT_EQ((U32(step, U32(head, entry + 12) + 8) & 32) != 0, each.is_index_object);
    if (!each.all_weighted) continue;

    server.Must({{"op", "sort"}, {"result", report["result"]}, {"sort", "relevance"}});
    const Json records = server.Fetch(report, {{"count", 100}});
    ASSERT_FALSE(records.empty());
    EXPECT_FLOAT_EQ(records[0]["weight"].get<float>(), 1.0f) << each.query;
    const Bytes sorted = ReadBytes(dir / "HEAD");
    EXPECT_GT(F32(sorted, entry + 64), 0.0f) << each.query;
  }
}

// An index object makes the pages of its records when they are read, and is not the form of a
// database with deleted records, whose index still names them.
TEST(StoredFiles, IndexObjectPagesAreMadeWhenReadAndDeletedRecordsStayOut) {
  const TestServer server(Catalog());
  const fs::path dir = HistoryDir(server);
  const Json ranked = {{"ranking_mode", 1}};
  ASSERT_EQ(server.Search("red", ranked)["result"], 1);
  const Json records = server.Fetch(1, {{"count", 100}});
  ASSERT_EQ(records.size(), 5u);
  const Bytes section = ReadBytes(dir / "1.SECT_1");
  ASSERT_EQ(U32(section, 8) & 32, 32u);
  const uint32_t page = U32(section, kDatabaseRecordSize + kIndexRecordSize);
  ASSERT_NE(page, 0u);
  EXPECT_EQ(U32(section, 8) & 64, 64u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(U32(section, page + 12 * i), 2 * i + 1);

  server.Must({{"op", "delete"}, {"database", "d1"}, {"ids", {3, 4}}});
  for (const Json& extra : {Json::object(), ranked}) {
    const Json report = server.Search("red", extra);
    ASSERT_EQ(report["hits"], 4) << extra;
    EXPECT_EQ(server.FetchIds(report, {{"count", 100}}), (IdList{1, 5, 7, 9})) << extra;
    const Bytes plain = ReadBytes(dir / (std::to_string(report["result"].get<int>()) + ".SECT_1"));
    EXPECT_EQ(U32(plain, 8) & 32, 0u) << extra;
  }
}

// An index object's note keeps the depth limit of the query, under which its word is compiled again
// when its pages are made, and the word's weight, which multiplies every score of its pages.
TEST(StoredFiles, IndexObjectNoteKeepsTheDepthLimitAndTheWeightOfItsWord) {
  const TestServer server(Catalog());
  const fs::path dir = HistoryDir(server);
  std::map<uint32_t, float> weights[2];
  for (const int weight : {1, 3}) {
    const std::string query = weight == 1 ? "red" : "red/3";
    const Json report = server.Must({{"op", "search"},
                                     {"databases", {"d1"}},
                                     {"query", query},
                                     {"depth_limit", 5},
                                     {"history_mode", 1}});
    const Bytes section =
        ReadBytes(dir / (std::to_string(report["result"].get<int>()) + ".SECT_1"));
    ASSERT_EQ(U32(section, 8) & 32, 32u) << query;
    EXPECT_EQ(U32(section, kDatabaseRecordSize + 672), 5u) << query;
    EXPECT_EQ(U32(section, kDatabaseRecordSize + 704), uint32_t(weight)) << query;
    server.Must({{"op", "sort"}, {"result", report["result"]}, {"sort", "RELEVANCE"}});
    for (const Json& record : server.Fetch(report, {{"raw_weights", 1}, {"count", 100}})) {
      weights[weight / 3][record["id"]] = record["weight"];
    }
  }
  ASSERT_EQ(weights[0].size(), 5u);
  ASSERT_EQ(weights[1].size(), 5u);
  for (const auto& [id, weight] : weights[0]) {
    EXPECT_GT(weight, 0.0f) << id;
    EXPECT_FLOAT_EQ(weights[1][id], 3 * weight) << id;
  }
}

// Every database of a result keeps its record in STEP, in the order of the request, also one that
// found nothing; and whatever reads the result takes such a record in its stride. The numbers of d2
// end at 7.
TEST(StoredFiles, ADatabaseThatFoundNothingKeepsItsRecord) {
  const TestServer server({{"users", {{{"name", "ann"}, {"history", 30}, {"virtual_history", 40}}}},
                           {"databases", {Colours("d1", 10), Colours("d2", 7)}}});
  const fs::path dir = HistoryDir(server);
  struct Case {
    std::vector<std::string> databases;
    IdList with_first;  // "@n OR n = 1": 1 in both, 8 to 10 in d1
  };
  const std::vector<Case> cases = {{{"d1", "d2"}, {1, 8, 9, 10, 1}},
                                   {{"d2", "d1"}, {1, 1, 8, 9, 10}}};
  const auto search = [](const Case& each) {
    return Json{
        {"op", "search"}, {"databases", each.databases}, {"query", "n >= 8"}, {"history_mode", 1}};
  };
  for (const Case& each : cases) {
    const Json report = server.Must(search(each));
    const int number = report["result"];
    const std::string label = each.databases[0];
    EXPECT_EQ(report["hits"], 3) << label;
    const Bytes head = ReadBytes(dir / "HEAD");
    const size_t entry = kHeadHeaderSize + kHeadEntrySize * (U16(head, 60) - 1);
    ASSERT_EQ(U16(head, entry), number);
    EXPECT_EQ(U16(head, entry + 8), 2) << label;
    EXPECT_EQ(U32(head, entry + 28), 3u) << label;
    const Bytes step = ReadBytes(dir / (std::to_string(number) + ".STEP"));
    const uint32_t records = U32(head, entry + 12);
    ASSERT_GE(step.size(), records + 2 * kDatabaseRecordSize) << label;
    for (const uint16_t sequence : {1, 2}) {
      const size_t record = records + (sequence - 1) * kDatabaseRecordSize;
      EXPECT_NE(U32(step, record + 0), 0u) << label;
      EXPECT_EQ(U16(step, record + 94), sequence) << label;
      EXPECT_EQ(U32(step, record + 76), each.databases[sequence - 1] == "d1" ? 3u : 0u) << label;
    }

    EXPECT_EQ(server.FetchIds(number), (IdList{8, 9, 10})) << label;
    EXPECT_EQ(server.FetchIds(number, {{"first", 2}, {"count", 2}}), (IdList{9, 10})) << label;
    const Json classes = server.Must({{"op", "classify"}, {"result", number}, {"column", "n"}});
    std::map<std::string, int> counts;
    for (const Json& item : classes["classes"]) counts[item["value"]] = item["count"];
    EXPECT_EQ(counts, (std::map<std::string, int>{{"10", 1}, {"8", 1}, {"9", 1}})) << label;
    const std::string again = "@" + std::to_string(number) + " OR n = 1";
    const Json joined = server.Must(
        {{"op", "search"}, {"databases", each.databases}, {"query", again}, {"history_mode", 1}});
    EXPECT_EQ(server.FetchIds(joined), each.with_first) << label;
    EXPECT_EQ(server.Must({{"op", "sort"}, {"result", number}, {"sort", "-n"}})["ordered"], 3);
    EXPECT_EQ(server.FetchIds(number), (IdList{10, 9, 8})) << label;

    // Run again from the kept request.
    Json kept = search(each);
    kept["history_mode"] = -1;
    const Json first_run = server.Must(kept);
    const Json run = server.Must({{"op", "resume"}, {"result", first_run["result"]}});
    EXPECT_EQ(server.FetchIds(run["result"]), (IdList{8, 9, 10})) << label;
  }

  // Taken from the cache, which the second search of each finds the sections in.
  ASSERT_GT(server.Must({{"op", "cache_start"}, {"megabytes", 128}})["value"], 0);
  for (const Case& each : cases) {
    server.Must(search(each));
    const Json cached = server.Must(search(each));
    EXPECT_EQ(cached["hits"], 3) << each.databases[0];
    EXPECT_EQ(server.FetchIds(cached), (IdList{8, 9, 10})) << each.databases[0];
    server.Must({{"op", "sort"}, {"result", cached["result"]}, {"sort", "-n"}});
    EXPECT_EQ(server.FetchIds(cached), (IdList{10, 9, 8})) << each.databases[0];
  }
}

}  // namespace

// A sort writes its vector under the names that the result's vector does not use, and the entry
// (offset 74) says which names its vector has, so that the order and the keys change together.
// Vector files that a dying process left under the unused names go with the result.
TEST(StoredFiles, ANewSortVectorTakesTheOtherNamesAndTheEntrySaysWhich) {
  const TestServer server(Catalog());
  const fs::path dir = HistoryDir(server);
  const auto keys = [&] {
    std::vector<std::string> texts;
    const Json rows = server.Must({{"op", "sort_keys"}, {"result", 1}, {"first", 1}, {"count", 9}});
    for (const Json& row : rows["rows"]) texts.push_back(row["keys"][0]);
    return texts;
  };
  const auto vector_files = [&] {
    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(dir)) {
      const std::string name = file.path().filename().string();
      if (name.find(".VECT") != std::string::npos) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  using Entry = std::pair<uint16_t, uint16_t>;  // the vector's files and their names
  const auto pair = [&] {
    const Bytes head = ReadBytes(dir / "HEAD");
    return Entry{U16(head, kHeadHeaderSize + 72), U16(head, kHeadHeaderSize + 74)};
  };
  using Names = std::vector<std::string>;
  using Keys = std::vector<std::string>;

  server.Must({{"op", "search"},
               {"databases", {"d1"}},
               {"query", "red"},
               {"sort", "+n"},
               {"vector", true},
               {"history_mode", 1}});
  EXPECT_EQ(vector_files(), Names{"1.VECT"});
  EXPECT_EQ(pair(), Entry(1, 0));
  EXPECT_EQ(keys(), (Keys{"1", "3", "5", "7", "9"}));

  server.Must({{"op", "sort"}, {"result", 1}, {"sort", "-n"}, {"vector", true}});
  EXPECT_EQ(vector_files(), Names{"1.VECTB"});
  EXPECT_EQ(pair(), Entry(1, 1));
  EXPECT_EQ(keys(), (Keys{"9", "7", "5", "3", "1"}));
  EXPECT_EQ(server.FetchIds(1), (IdList{9, 7, 5, 3, 1}));

  server.Must({{"op", "sort"}, {"result", 1}, {"sort", "+n"}, {"vector", true}});
  EXPECT_EQ(vector_files(), Names{"1.VECT"});
  EXPECT_EQ(pair(), Entry(1, 0));
  EXPECT_EQ(keys(), (Keys{"1", "3", "5", "7", "9"}));

  for (const char* query : {"blue", "green", "red OR blue"}) {
    server.Must({{"op", "search"}, {"databases", {"d1"}}, {"query", query}, {"history_mode", 1}});
  }
  EXPECT_EQ(IdsOr(server, 1), IdList{18518});
  EXPECT_EQ(vector_files(), Names{});
}
