/*
 * Compiles function calls and compares what QueryOutcome writes, a tree or an error, with the
 * expected text. The tests go from plain arguments over delimited ones to malformed calls, and
 * each table also holds cases of the other outcome for contrast. They share the table form and the
 * loop in ExpectOutcomes, and no case depends on another.
 */
#include <gtest/gtest.h>

#include "describe.h"
#include "syntax/parser.h"

namespace kvo::testing {
namespace {

struct Case {
  std::string text;
  std::string expected;
};

// A mismatch does not stop the loop, and its message names the query, so one run shows every
// failing case.
void ExpectOutcomes(const std::vector<Case>& cases) {
  for (const auto& [text, expected] : cases) EXPECT_EQ(QueryOutcome(text), expected) << text;
}

// Brackets choose the bounds: RANGE(1, 5) has l5 u3, which are > and <, RANGE[1, 5] has l6 u4,
// which are >= and <=, and RANGE[1, 5) mixes them. LIKE[a b, 2) instead takes both from its
// opening bracket. A comparison such as RANGE(price < 5) sets one bound and leaves the other out.
TEST(FunctionCall, ReadsArgumentsAndBounds) {
  // Arguments are brought to one form: for LIKE, TRUE, t and 1 vanish, FALSE and f become 0, w
  // alone becomes w1 and 050 loses its leading zero. Without a count INCLUDE puts its operand
  // between percent signs, in place of the quotes if it had them.
  ExpectOutcomes({
      {"BT(x)", "BT{x}"},
      {"bt ( x y )", "BT{x y}"},
      {"BT(x, thesaurus)", "BT{x}{thesaurus}"},
      {"EXACT(a b)", "EXACT{a b}"},
      {"LIKE(text, W50)", "LIKE{text}{W50} l5 u3"},
      {"LIKE(text, TRUE)", "LIKE{text} l5 u3"},
      {"LIKE(text, t)", "LIKE{text} l5 u3"},
      {"LIKE(text, 1)", "LIKE{text} l5 u3"},
      {"LIKE(text, FALSE)", "LIKE{text}{0} l5 u3"},
      {"LIKE(text, f)", "LIKE{text}{0} l5 u3"},
      {"LIKE(text, w)", "LIKE{text}{w1} l5 u3"},
      {"LIKE(text, WFALSE)", "LIKE{text}{w0} l5 u3"},
      {"LIKE(text, 050)", "LIKE{text}{50} l5 u3"},
      {"LIKE[text, 3]", "LIKE{text}{3} l6 u4"},
      {"LIKE(a b, 2)/SEN", "LIKE{a b}{2} l5 u3/SEN"},
      {"LIKE(a b, 2)/SPAN<9", "LIKE{a b}{2} l5 u3/SPAN<9"},
      {"LIKE(a b)/POS<3", "LIKE{a b} l5 u3/POS<3!"},
      {"INCLUDE(a b c, 2)", "INCLUDE{a b c}{2} l5 u3"},
      {"INCLUDE(a b c, 2:3)", "INCLUDE{a b c}{2:3} l5 u3"},
      {"INCLUDE(a b c, 2:3:4)", "INCLUDE{a b c}{2:3:4} l5 u3"},
      {"INCLUDE(a b c, 2#3)", "INCLUDE{a b c}{2#3} l5 u3"},
      {"INCLUDE[a b c, 2]", "INCLUDE{a b c}{2} l6 u4"},
      {"INCLUDE[a b, 2]/SEN=1", "INCLUDE{a b}{2} l6 u4/SEN=1"},
      // The round closing bracket sets both bounds; the opening one still makes the list an OR's.
      {"INCLUDE[a b c, 2)", "INCLUDE{a b c}{2} l5 u3"},
      {"INCLUDE[a b, 2)/POS<3/SEN=1", "INCLUDE{a b}{2} l5 u3/SEN=1/POS<3!"},
      {"INCLUDE(a b, 2)/POS<3/SEN=1", "INCLUDE{a b}{2} l5 u3/SEN=1/POS<3"},
      {"INCLUDE(a b, 2)/COL", "INCLUDE{a b}{2} l5 u3/COL"},
      {"LIKE[a b, 2)", "LIKE{a b}{2} l6 u4"},
      {"INCLUDE(a b c)", "INCLUDE{%a b c%} l5 u3"},
      {"INCLUDE('a b')", "INCLUDE{%a b%} l5 u3"},
      {"INCLUDE('a b' 'c', 2)", "INCLUDE{'a b' 'c'}{2} l5 u3"},
      {"RANGE(1, 5)", "RANGE{1}{5} l5 u3"},
      {"RANGE[1, 5]", "RANGE{1}{5} l6 u4"},
      {"RANGE[1, 5)", "RANGE{1}{5} l6 u3"},
      {"RANGE(price < 5)", "RANGE{price}{5} l3"},
      {"RANGE(price >= 5)", "RANGE{price}{5} l6"},
      {"BETWEEN(1, 5)", "BETWEEN{1}{5} l5 u3"},
      {"BETWEEN[a, b]", "BETWEEN{a}{b} l6 u4"},
      {"BEYOND(a, 'b')", "BEYOND{a}{'b'} l5 u3"},
      {"NEAR(x y, 3)", "NEAR{x y}{3}"},
      {"DATA()", "DATA{} l5 u3"},
      {"DATA[1, 2 TO 5]", "L:DATA{1, 2 TO 5} l6 u4"},
      {"SPELL({a,b} c)", "SPELL{{a,b} c}"},
      {"BT(AND)", "BT{AND}"},
      {"BT(a+b)", "E18514 BT(a+b)"},
  });
}

// Between two \x7F characters operators and brackets are plain text, so "a AND (b)" arrives whole.
// Nothing or a blank between them gives '', and a backslash just before the closing one is
// dropped. LIKE also gets a quote that is missing at either end.
TEST(FunctionCall, ReadsDelimitedArguments) {
  // The literals are split after \x7F because a hex escape takes in every hex digit that follows:
  // unsplit, the "a" would become part of the escape.
  ExpectOutcomes({
      {"BT(\x7F"
       "a AND (b)\x7F)",
       "BT{a AND (b)}"},
      {"BT(\x7F"
       " \x7F)",
       "BT{''}"},
      {"BT(\x7F\x7F)", "BT{''}"},
      {"LIKE(\x7F"
       "a\\\x7F)",
       "LIKE{a} l5 u3"},
      {"LIKE(\x7F"
       "'x y\x7F)",
       "LIKE{'x y'} l5 u3"},
      {"LIKE(\x7F"
       "'x' 'y\x7F)",
       "LIKE{'x' 'y'} l5 u3"},
      {"LIKE(\x7F"
       "x y'\x7F)",
       "LIKE{'x y'} l5 u3"},
      {"BT(\x7F"
       "a\\\x7F)",
       "BT{a}"},
      {"BT(\x7F"
       "a)",
       "E18514 BT(\x7F"
       "a)"},
      {"BT(a\x7F)", "E18571 a\x7F)"},
  });
}

// The prompt is the text from the point of the error to the end. That is the whole call where its
// form or a number is wrong, as in "E18531 NEAR(x, 0)", but the argument where SPELL has a wrong
// brace, as in "E18571 a})".
TEST(FunctionCall, RefusesMalformedCalls) {
  // What a comma does depends on the function: EXACT(x, y) is refused, while DATA reads a list and
  // SPELL plain text. Numbers are tried just past their limits, such as 101 for LIKE and INCLUDE,
  // and 4294967296 for NEAR, one more than 32 bits hold.
  ExpectOutcomes({
      {"BT", "E18514 BT"},
      {"BT x", "E18514 BT x"},
      {"BT[x]", "E18514 BT[x]"},
      {"BT()", "E18503 BT()"},
      {"BT(x", "E18514 BT(x"},
      {"BT(x]", "E18514 BT(x]"},
      {"EXACT(x, y)", "E18514 EXACT(x, y)"},
      {"DATA(x, y)", "L:DATA{x, y} l5 u3"},
      {"SPELL(x, y)", "SPELL{x, y}"},
      {"NEAR(x)", "E18514 NEAR(x)"},
      {"NEAR(x, 0)", "E18531 NEAR(x, 0)"},
      {"NEAR(x, 3a)", "E18531 NEAR(x, 3a)"},
      {"NEAR(x, 4294967296)", "E18531 NEAR(x, 4294967296)"},
      {"BETWEEN(1)", "E18514 BETWEEN(1)"},
      {"BEYOND(1, )", "E18514 BEYOND(1, )"},
      {"LIKE(text, 101)", "E18531 LIKE(text, 101)"},
      {"LIKE(text, x)", "E18531 LIKE(text, x)"},
      {"LIKE(text, '')", "E18514 LIKE(text, '')"},
      {"INCLUDE(a b c, 0)", "E18531 INCLUDE(a b c, 0)"},
      {"INCLUDE(a b c, 101)", "E18531 INCLUDE(a b c, 101)"},
      {"INCLUDE(a b c, 2:3:4:5)", "E18531 INCLUDE(a b c, 2:3:4:5)"},
      {"INCLUDE[a b c]", "E18514 INCLUDE[a b c]"},
      {"INCLUDE[red car, 2]/COL", "E18583 INCLUDE[red car, 2]/COL"},
      {"INCLUDE[red car, 2)/COL", "E18583 INCLUDE[red car, 2)/COL"},
      {"INCLUDE(red car, 2]", "E18514 INCLUDE(red car, 2]"},
      {"LIKE[red car, 2)/COL", "E18583 LIKE[red car, 2)/COL"},
      {"LIKE(red car]", "E18514 LIKE(red car]"},
      {"DATA(1, 2]", "E18514 DATA(1, 2]"},
      {"INCLUDE('a' 'b')", "E18514 INCLUDE('a' 'b')"},
      {"RANGE(a, b)", "E18531 RANGE(a, b)"},
      {"RANGE[price < 5]", "E18514 RANGE[price < 5]"},
      {"RANGE(price)", "E18514 RANGE(price)"},
      {"RANGE(1, 2)/COL", "E18505 RANGE(1, 2)/COL"},
      {"LIKE(a b)/SPAN", "E18505 LIKE(a b)/SPAN"},
      {"LIKE(a b)/FREC>0", "E18505 LIKE(a b)/FREC>0"},
      {"BT(x)/SPAN<2", "E18582 BT(x)/SPAN<2"},
      {"SPELL(a})", "E18571 a})"},
      {"SPELL({a{b}})", "E18571 {a{b}})"},
      {"SPELL({a'b})", "E18571 {a'b})"},
  });
}

}  // namespace
}  // namespace kvo::testing
