// A LIKE under a sort that wants only the best few records grows stricter as it finds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "node/texts_catalog.h"

namespace {

// Records 8 down to 1, which the search looks at in that order.
const std::vector<std::string> kTexts = {
    "ka ke mo",    // 1: all words in a sentence
    "mo ka ke",    // 2: all words in a sentence
    "ka ke mo",    // 3: all words in a sentence
    "ka. ke. mo",  // 4: all words, each in a sentence of its own
    "ke mo",       // 5: two words
    "ka ke. mo",   // 6: all words, not in one sentence
    "ka mo",       // 7: two words
    "ka ke",       // 8: two words
};

// With only the best record wanted, a level of the LIKE that has given one record has given enough:
// 8 is the first with two words, 7 one too many, so from 6 on all three words are needed; 6 has
// them, so from then on in one sentence, which 5 and 4 lack. After the records of that level, 3,
// the node has nothing more to give to the best record and says so: a pass over windows of two ids
// that could go on for eight records ends with the window of 3.
TEST(LikeAdaptive, RaiseTheThresholdAsTheBestRecordsAreFound) {
  const TestServer server(TextsCatalog(kTexts));
  const Json sorted = {{"sort", "RELEVANCE"}, {"top", 1}, {"incremental", 1}};
  const char* query = "LIKE(ka ke mo, 2)";

  // Without windows to search for full matches in, the pass goes through the database, as strict
  // as the LIKE has become.
  Json report = server.Search(query, sorted);
  ASSERT_EQ(ErrorOf(report), 0) << PromptOf(report);
  IdList ids = server.FetchIds(report);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (IdList{1, 2, 3, 6, 7, 8}));

  // A sort by other keys, or by the weakest first, may want any of the records first.
  for (const char* keys : {"-n", "+RELEVANCE", "RELEVANCE;n"}) {
    Json other = sorted;
    other["sort"] = keys;
    report = server.Search(query, other);
    ASSERT_EQ(ErrorOf(report), 0) << PromptOf(report);
    ids = server.FetchIds(report);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (IdList{1, 2, 3, 4, 5, 6, 7, 8})) << keys;
  }

  Json adaptive = sorted;
  adaptive["window_count"] = 1;
  report = server.Search(query, adaptive);
  ASSERT_EQ(ErrorOf(report), 0) << PromptOf(report);
  EXPECT_EQ(report.at("hits"), 6);
  ids = server.FetchIds(report);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (IdList{1, 2, 3, 6, 7, 8}));

  // Found 8, 7, 6 and 3 over ids 8 to 3, and the two ids below are taken to hold as many.
  adaptive["id_window"] = 2;
  adaptive["window_count"] = 3;
  report = server.Search(query, adaptive);
  ASSERT_EQ(ErrorOf(report), 0) << PromptOf(report);
  EXPECT_EQ(report.at("hits"), 4 * 8 / 6);
}

// A pass that reads on in a result that has delivered records wants all the words in one sentence.
// The first pass ends at the window of ids 8 and 7, where it has found both, 7 having raised the
// threshold to all words; reading on finds 3, 2 and 1 below, and not 6 (the words in two
// sentences), 5 (two words) or 4 (each word in a sentence of its own).
TEST(LikeAdaptive, AResultThatHasDeliveredReadsOnForAllWordsInOneSentence) {
  const TestServer server(TextsCatalog(kTexts));
  const Json sorted = {{"sort", "RELEVANCE"}, {"top", 1}, {"incremental", 1}, {"id_window", 2}};
  const Json report = server.Search("LIKE(ka ke mo, 2)", sorted);
  ASSERT_EQ(ErrorOf(report), 0) << PromptOf(report);
  EXPECT_EQ(report.at("ordered"), 2);
  IdList ids = server.FetchIds(report, {{"count", 10}});
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (IdList{1, 2, 3, 7, 8}));

  // Without such a sort every record is wanted, and reading on finds the rest as they are.
  const Json unsorted =
      server.Search("LIKE(ka ke mo, 2)", {{"limit_records", 1}, {"record_limit", 2}});
  ASSERT_EQ(ErrorOf(unsorted), 0) << PromptOf(unsorted);
  EXPECT_EQ(unsorted.at("ordered"), 2);
  EXPECT_EQ(server.FetchIds(unsorted, {{"count", 10}}), (IdList{8, 7, 6, 5, 4, 3, 2, 1}));
}

}  // namespace
