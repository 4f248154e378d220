// Databases and records that tests in several folders build alike. The random ones take the
// generator, so that one seed makes the same records and requests again.
#pragma once

#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <span>
#include <string>

// A database whose records hold a text "body", which is searched by default, an int32 "n" and a
// string "tag".
nlohmann::json BodyNumberTagDatabase(const std::string& name, const std::string& owner,
                                     nlohmann::json records);

// The body of record `record` of a database of colours: "red" when its id is odd, "blue" when even,
// and "green" beside either when the id is a multiple of three.
std::string ColourWords(int record);

// The words of which random texts are made.
inline constexpr const char* kRandomWords[] = {"red",  "blue", "green", "gold",
                                               "iron", "wood", "stone", "pine"};

template <typename Items>
const char* Pick(std::mt19937& random, const Items& items) {
  return items[std::uniform_int_distribution<size_t>(0, std::size(items) - 1)(random)];
}

// From `low` to `high`, both included.
int Number(std::mt19937& random, int low, int high);

// From `low` to `high` of the random words, a space between each two.
std::string Words(std::mt19937& random, int low, int high);

// How large a random record's values run.
struct RandomRecordShape {
  int body_low;
  int body_high;
  int title_high;  // a title has at least one word
  int n_high;      // "n" runs from 0
  std::span<const char* const> tags;
};

// A record with a "body" and a "title" of random words, most often an "n", a "day" in January 2020
// and a "tag".
nlohmann::json RandomRecord(std::mt19937& random, const RandomRecordShape& shape);

// The columns of those records: "body" and "title" of text, "n", "day" and "tag".
nlohmann::json RandomRecordColumns();

// A query of up to two levels of AND, OR and NOT, over the operands that `operand` makes.
std::string RandomQuery(std::mt19937& random, std::string (*operand)(std::mt19937&), int depth = 0);
