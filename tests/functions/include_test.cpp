// INCLUDE with its options, NEAR, EXACT, and walks of an index that the kernel cannot answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "functions/id_cases.h"

namespace {

// A word joined by "_" is one word of the list and several words of the text.
Json Catalog() {
  std::string far_apart = "big";
  for (int i = 0; i < 20; ++i) far_apart += " x" + std::to_string(i);
  const Json records = {
      {{"body", "red car"}, {"title", "alpha"}, {"price", 10}},               // 1
      {{"body", "big red fast car wash"}, {"title", "beta"}, {"price", 20}},  // 2
      {{"body", "big slow car"}, {"title", "delta"}, {"price", 30}},          // 3
      {{"body", "fast blue car"}, {"title", "gamma"}, {"price", 40}},         // 4
      {{"body", far_apart + " slow"}, {"title", "omega"}},                    // 5
  };
  return {{"databases",
           {{{"name", "d"},
             {"default_column", "body"},
             {"columns",
              {{{"name", "body"}, {"type", "text"}},
               {{"name", "title"}, {"type", "string"}},
               {{"name", "price"}, {"type", "int32"}}}},
             {"records", records}}}}};
}

class Include : public SharedServerSuite<Catalog> {};

// "a:b:c": words of at least a (at most 4) words are matched in part, by b percent of them; the
// list by c percent of its words. A single number is the count of the list's words.
TEST_F(Include, CountsTheWordsOfTheList) {
  const Case cases[] = {
      {"INCLUDE(big fast car, 2)", {2, 3, 4}},
      {"INCLUDE(big fast car, 3)", {2}},
      {"INCLUDE[big fast car, 2]", {2, 3, 4}},
      {"INCLUDE(big fast car, 1:1)", {2}},
      {"INCLUDE(big fast car, 1:1:60)", {2, 3, 4}},
      {"INCLUDE(big fast car, 1:1:30)", {1, 2, 3, 4, 5}},
      // Without options the list is one phrase.
      {"INCLUDE(red_car)", {1}},
      {"INCLUDE(big_red_fast_wash)", {}},
  };
  ExpectIds(cases);
}

TEST_F(Include, MatchesLongWordsInPart) {
  const Case cases[] = {
      // Two of big, slow and fast, and car.
      {"INCLUDE(big_slow_fast car, 2:60:100)", {2, 3}},
      {"INCLUDE(big_slow_fast car, 2:60:50)", {1, 2, 3, 4, 5}},
      // A word shorter than the least is a phrase, and so is one that is quoted.
      {"INCLUDE(big_slow_fast car, 4:60:100)", {}},
      {"INCLUDE(big_slow car, 3:50:100)", {3}},
      {"INCLUDE(big_slow car, 2:50:100)", {2, 3}},
      {"INCLUDE('big_slow_fast' car, 2:60:100)", {}},
      // From four words on a word is matched in part, even when the least asked is more; but then
      // all of its words are wanted, close together, unless '#' follows b.
      {"INCLUDE(big_slow_fast_blue car, 4:50:100)", {2, 3, 4}},
      {"INCLUDE(big_slow_fast_blue car, 5:50:100)", {}},
      {"INCLUDE(big_slow_fast_blue car, 5:50#100)", {2, 3, 4}},
      // '#' after a makes the least a itself.
      {"INCLUDE(big_slow_fast_blue car, 5#50#100)", {}},
      {"INCLUDE(big_slow_fast wash, 3#60:100)", {2}},
      // A short word of four words must be found within 11 positions, a longer one within 50.
      {"INCLUDE(big_slow_fast_blue, 6:40#100)", {2, 3, 4}},
      {"INCLUDE(big_slow_fast_blue_red, 6:40#100)", {2, 3, 4, 5}},
      {"INCLUDE(big_slow_fast_blue_red, 6:40)", {}},
      // A single word is itself the LIKE; without options only from four words on, all wanted.
      {"INCLUDE(big_slow_fast, 2:60)", {2, 3, 5}},
      {"INCLUDE(big_slow_fast, 2)", {}},
      {"INCLUDE(big_red_fast_wash, 2)", {2}},
  };
  ExpectIds(cases);
  ExpectError("INCLUDE(big fast car, 0:5)", 18530, " YKF_include_Init");
}

TEST_F(Include, NearAndExact) {
  const Case cases[] = {
      // The index of title: alpha beta delta gamma omega.
      {"title = NEAR(alpha, 1)", {1}},
      {"title = NEAR(alpha, 2)", {1, 2}},  // nothing lies before the first word
      {"title = NEAR(delta, 2)", {2, 3}},
      {"title = NEAR(delta, 4)", {1, 2, 3, 4}},
      {"title = NEAR(delta, 4294967295)", {1, 2, 3, 4, 5}},
      {"title = NEAR(charlie, 1)", {3}},  // a word not in the index stands where it would be
      {"title = NEAR(omega, 3)", {4, 5}},
      {"price = NEAR(20, 3)", {1, 2, 3}},
      {"EXACT(car)", {1, 2, 3, 4}},
      {"EXACT(CAR)", {1, 2, 3, 4}},
      {"EXACT(c%)", {}},
      {"EXACT(red car)", {}},
      {"title = EXACT(alpha)", {1}},
      {"title = EXACT(al%)", {}},
  };
  ExpectIds(cases);
}

// A word that a column of numbers cannot read is a failure of the kernel's walk, and fails the
// search, also when other words have been found already.
TEST_F(Include, AWalkThatTheKernelCannotAnswerFailsTheSearch) {
  ExpectError("price = NEAR(abc, 3)", 18030, "abc");
  ExpectError("price = SPELL(1{0,x})", 18030, "1x");
  ExpectError("price = SPELL(2{x,0})", 18030, "2x");
  ExpectIds(std::array<Case, 1>{{{"price = SPELL({1,2,3}0)", {1, 2, 3}}}});
}

}  // namespace
