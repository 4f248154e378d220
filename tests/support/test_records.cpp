/*
 * Builds catalog entries, records and query texts for tests to load and search. The random values
 * are drawn from the caller's generator through Number and Pick, so adding, dropping or moving a
 * draw changes what the same seed gives after it. RandomRecord fills the columns that
 * RandomRecordColumns declares, and the two must change together.
 */
#include "support/test_records.h"

using Json = nlohmann::json;

Json BodyNumberTagDatabase(const std::string& name, const std::string& owner, Json records) {
  return {{"name", name},
          {"owner", owner},
          {"default_column", "body"},
          {"columns",
           {{{"name", "body"}, {"type", "text"}},
            {{"name", "n"}, {"type", "int32"}},
            {{"name", "tag"}, {"type", "string"}}}},
          {"records", std::move(records)}};
}

std::string ColourWords(int record) {
  std::string body = record % 2 == 1 ? "red" : "blue";
  // Record 3 gives "red green", 4 gives "blue" and 6 gives "blue green".
  if (record % 3 == 0) body += " green";
  return body;
}

int Number(std::mt19937& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

std::string Words(std::mt19937& random, int low, int high) {
  std::string text = Pick(random, kRandomWords);
  // One word is there already, so a count of 3 adds two, and a count of 0 or 1 adds none.
  for (int count = Number(random, low, high); count > 1; --count) {
    text += std::string(" ") + Pick(random, kRandomWords);
  }
  return text;
}

Json RandomRecord(std::mt19937& random, const RandomRecordShape& shape) {
  Json record = {{"body", Words(random, shape.body_low, shape.body_high)},
                 {"title", Words(random, 1, shape.title_high)}};
  if (Number(random, 0, 5) != 0) record["n"] = Number(random, 0, shape.n_high);
  // Days start at 10, so the text has two digits without padding.
  record["day"] = "2020.01." + std::to_string(Number(random, 10, 28));
  record["tag"] = Pick(random, shape.tags);
  return record;
}

Json RandomRecordColumns() {
  return {{{"name", "body"}, {"type", "text"}},
          {{"name", "title"}, {"type", "text"}},
          {{"name", "n"}, {"type", "int32"}},
          {{"name", "day"}, {"type", "date"}},
          {{"name", "tag"}, {"type", "string"}}};
}

std::string RandomQuery(std::mt19937& random, std::string (*operand)(std::mt19937&), int depth) {
  // Depth 2 ends the recursion, and above it one draw in three does, so a query has at most four
  // operands.
  if (depth == 2 || Number(random, 0, 2) == 0) return operand(random);
  const char* const operators[] = {" AND ", " OR ", " NOT "};
  return "(" + RandomQuery(random, operand, depth + 1) + Pick(random, operators) +
         RandomQuery(random, operand, depth + 1) + ")";
}
