/*
 * Checks the lexer without building a tree: which operator code and token kind a written operator
 * gets, and which words are function keywords. The numbers are the enumerators' values, so
 * renumbering either enum breaks these tables. The operator codes are also the ones that open an
 * operator in the trees of the parser tests.
 */
#include <gtest/gtest.h>

#include "describe.h"
#include "syntax/lexer.h"

namespace kvo::testing {
namespace {

struct OperatorCase {
  std::string written;
  int code;
  int token;
};

// The token that follows the term "a".
std::pair<int, int> OperatorAfterTerm(const std::string& written) {
  // The operator stands between two terms because it is read as the second token, after "a".
  ParseState state{.text = "a " + written + " b", .scan_charset = Y_CHARSET_UTF8};
  // The pair -1, -1 means that "a" itself was not read as a term, so it cannot be mistaken for a
  // result of the operator.
  if (!LexNextToken(state, false) || state.token.kind != ParseStateToken::kTerm) return {-1, -1};
  // A refused operator gives its error code negated, which no expected pair matches, so the
  // failure message shows the error.
  if (!LexNextToken(state, true)) return {-static_cast<int>(LastError()), 0};
  return {static_cast<int>(state.token.parsed.op), static_cast<int>(state.token.kind)};
}

// The token kind ranks the operators, a lower one binding tighter: AND/SEN is 3, AND is 16 and OR
// is 19. Code and kind are separate, as AND and AND/COL share code 17 but have kinds 16 and 15.
// PRE/COL has the pair of a plain AND.
TEST(QueryLexer, GivesEveryOperatorItsCodeAndPrecedence) {
  const OperatorCase cases[] = {
      {"=", 1, 2},         {"!=", 2, 2},         {"<>", 2, 2},          {"<", 3, 2},
      {"<=", 4, 2},        {">", 5, 2},          {">=", 6, 2},          {"*=", 7, 2},
      {"^=", 8, 2},        {"-=", 9, 2},         {"+=", 10, 2},         {"ADJ", 12, 3},
      {"EQU/2", 12, 3},    {"PRE/POS<2", 12, 3}, {"&/3", 12, 3},        {"PRE/SEN", 13, 3},
      {"PRE/SEG", 14, 7},  {"PRE/TIT", 14, 7},   {"PRE/TXT", 15, 7},    {"PRE/title", 16, 11},
      {"PRE/COL", 17, 16}, {"AND", 17, 16},      {"*", 17, 16},         {"AND/COL", 17, 15},
      {"*/COL", 17, 15},   {"AND/POS=1", 18, 3}, {"AND/SEN", 19, 3},    {"AND/SEG", 20, 7},
      {"AND/TIT", 20, 7},  {"AND/TXT", 21, 7},   {"AND/title", 22, 11}, {"XOR", 23, 17},
      {"^", 23, 17},       {"XOR/COL", 23, 17},  {"XOR/POS=1", 24, 4},  {"XOR/SEN", 25, 4},
      {"XOR/SEG", 26, 8},  {"XOR/TXT", 27, 8},   {"XOR/title", 28, 12}, {"NOT", 29, 18},
      {"-", 29, 18},       {"NOT/COL", 29, 18},  {"NOT/POS=1", 30, 5},  {"NOT/SEN", 31, 5},
      {"NOT/SEG", 32, 9},  {"NOT/TXT", 33, 9},   {"NOT/title", 34, 13}, {"OR", 35, 19},
      {"+", 35, 19},       {"OR/SEN=1", 36, 6},  {"OR/SEG=1", 37, 10},  {"OR/TIT", 37, 10},
      {"OR/TXT", 38, 10},  {"OR/title", 39, 14}, {"or", 35, 19},
  };
  for (const auto& [written, code, token] : cases) {
    EXPECT_EQ(OperatorAfterTerm(written), std::make_pair(code, token)) << written;
  }
}

TEST(QueryLexer, FindsTheFunctionKeywordsInAnyCase) {
  const char* const keywords[] = {"BT",      "NT",     "PT",      "UF",        "AB",      "ABF",
                                  "RT",      "LE",     "ALLBT",   "ALLNT",     "ST",      "AT",
                                  "BETWEEN", "BEYOND", "INCLUDE", "AMB",       "EXACT",   "ALL",
                                  "RANGE",   "LOWER",  "UPPER",   "TOCHINESE", "TOASCII", "CASE",
                                  "LIKE",    "DATA",   "NEAR",    "SPELL"};
  // Codes start at 1, so the keyword at index 0 has code 1, and the array must keep the order of
  // FunctionCode.
  for (size_t code = 1; code <= std::size(keywords); ++code) {
    std::string lower = keywords[code - 1];
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    EXPECT_EQ(FunctionKeywordFind(keywords[code - 1]), static_cast<FunctionCode>(code));
    EXPECT_EQ(FunctionKeywordFind(lower), static_cast<FunctionCode>(code));
  }
  // The whole word has to match: "B" is too short, "BTX" too long, and the empty word finds
  // nothing.
  for (const char* word : {"B", "BTX", "ALLB", "SPELLS", "", "ZZ", "$BT"}) {
    EXPECT_EQ(FunctionKeywordFind(word), FunctionCode::kNone) << word;
  }
}

}  // namespace
}  // namespace kvo::testing
