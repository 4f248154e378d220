// Patterns that stand for more words than are held open at once: every thousand are read out into
// a list, and every hundred lists into one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "support/test_server.h"

namespace {

constexpr int kRecords = 2100;
constexpr int kWordsPerRecord = 50;
constexpr int kDeleted = 30;

std::string Word(int number) {
  char text[16];
  std::snprintf(text, sizeof(text), "w%06d", number);
  return text;
}

// Record i holds the words numbered from 50 (i - 1) to 50 i - 1, and "even" or "odd".
Json Catalog() {
  Json lines = Json::array();
  for (int i = 1; i <= kRecords; ++i) {
    std::string body = i % 2 == 0 ? "even" : "odd";
    for (int k = 0; k < kWordsPerRecord; ++k) body += " " + Word((i - 1) * kWordsPerRecord + k);
    Json record = {{"body", body}};
    if (i == kDeleted) record["$state"] = "deleted";
    lines.push_back(record);
  }
  return {{"databases",
           {{{"name", "d"},
             {"default_column", "body"},
             {"columns", {{{"name", "body"}, {"type", "text"}}}},
             {"records", lines}}}}};
}

enum class Parity { kAny, kEven, kOdd };

// The records from `first` to `last`, less the deleted one.
IdList Records(int first, int last, Parity parity = Parity::kAny) {
  IdList ids;
  for (int i = first; i <= last; ++i) {
    const Parity own = i % 2 == 0 ? Parity::kEven : Parity::kOdd;
    if (i != kDeleted && (parity == Parity::kAny || parity == own)) ids.push_back(i);
  }
  return ids;
}

IdList operator+(IdList first, const IdList& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(Expansions, PastAThousandAndPastAHundredThousandWords) {
  const TestServer server(Catalog());
  const struct {
    std::string query;
    IdList ids;
  } cases[] = {
      {"w000%", Records(1, 20)},   // 1,000 words: one list
      {"w001%", Records(21, 40)},  // the next thousand
      {"w000% OR w0019%", Records(1, 20) + Records(39, 40)},
      {"w0%", Records(1, 2000)},     // 100,000 words
      {"w%", Records(1, kRecords)},  // 105,000
      {"w% AND even", Records(1, kRecords, Parity::kEven)},
      {"w0%9 AND even", Records(1, 2000, Parity::kEven)},
      {"odd NOT w0%", Records(2001, kRecords, Parity::kOdd)},
      {"SPELL(w{0,1}%)", Records(1, kRecords)},
      {"SPELL(w0{%,0%})", Records(201, 2000)},  // all but the first 10,000 words
  };
  for (const auto& [query, ids] : cases) EXPECT_EQ(server.Ids(query), ids) << query;
}

}  // namespace
