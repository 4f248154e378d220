/*
 * Runs the regex functions on text in several charsets and on expressions meant to break them.
 * Match does the whole round: it encodes, compiles, executes, frees and turns the outcome into a
 * string, so failures compare like matches. Literals are written in UTF-8 and converted on the way
 * in and out.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "charsets.h"
#include "kvokernel.h"

namespace {

// The first match, or what there is in its place.
std::string Match(const std::string& expression, const std::string& text, uint32_t flags = 0,
                  int32_t charset = Y_CHARSET_UTF8) {
  tagYKS_REGEX* regex =
      YKF_RegexCompile(host::FromUtf8(expression, charset).c_str(), flags, charset);
  if (regex == nullptr) return "(malformed)";
  const std::string encoded = host::FromUtf8(text, charset);
  size_t offset = 0;
  size_t length = 0;
  const int found = YKF_RegexExecute(regex, encoded.data(), encoded.size(), &offset, &length);
  // Freed before the outcome is looked at, so no return below can leak it.
  YKF_RegexDelete(regex);
  if (found <= 0) return found == 0 ? "(none)" : "(too costly)";
  // The offset and length count bytes of the encoded text, so the match is cut out before it is
  // converted back.
  return host::ToUtf8(encoded.substr(offset, length), charset);
}

TEST(Regex, MatchesWholeCharactersInEveryCharset) {
  for (const int32_t charset : {Y_CHARSET_GB18030, Y_CHARSET_BIG5, Y_CHARSET_UTF8}) {
    EXPECT_EQ(Match("功.{2}", "成功診乙了", 0, charset), "功診乙");
    // In Big5 the second byte of 功 is a backslash and that of 乙 is "A", so a search by bytes would
    // match here.
    EXPECT_EQ(Match("[A-Z\\\\]", "功診乙", 0, charset), "(none)");
    EXPECT_EQ(Match("\\d{4}(\\.\\d+)?", "乙 12 2020.01.31", 0, charset), "2020.01");
    EXPECT_EQ(Match("\\b[a-c]\\w*ω\\W", "xaω, Ab中Ω!", YKS_REGEX_IGNORE_CASE, charset), "Ab中Ω!");
    EXPECT_EQ(Match("^[[:upper:]][^\\s]+$|q", "ab", 0, charset), "(none)");
  }
}

TEST(Regex, NamesCharactersByCodePoint) {
  char expression[] = R"([\u4E00-\u9FA5]+\u002E\\u0041)";
  EXPECT_TRUE(YKF_RegexExtended(expression));
  YKF_RegexUTF8Rule(expression);
  EXPECT_STREQ(expression, R"([一-龥]+\.\\u0041)");
  EXPECT_FALSE(YKF_RegexExtended(expression));
}

TEST(Regex, SaysWhyAnExpressionIsMalformed) {
  EXPECT_EQ(Match("a(b", ""), "(malformed)");
  EXPECT_EQ(Y_GetLastError(), YKE_BAD_REGEX);
  char message[Y_PROMPT_SIZE];
  YKF_RegexError(message, sizeof message);
  EXPECT_NE(std::string(message).find('('), std::string::npos) << message;
}

TEST(Regex, SurvivesHostileExpressionsAndLongValues) {
  const std::string long_value(200000, 'a');
  // Nested repeats without a final "b" backtrack exponentially, so execution has to give up by
  // itself.
  EXPECT_EQ(Match("(a*)*b", long_value.substr(0, 100)), "(too costly)");
  EXPECT_EQ(Match("a*$", long_value), long_value);
  EXPECT_NE(Match("(a|b)*", long_value), "(none)");
  EXPECT_EQ(Match(std::string(2000, '(') + std::string(2000, ')'), "a"), "(malformed)");

  const char* const kPieces[] = {
      "(",    ")",   "[",    "]",    "[^",   "*", "+", "?", "|", "{2,}", "{", "\\", "\\1", "\\K",
      "(?<=", "(?=", "(?R)", "(?1)", "(?i)", "^", "$", ".", "a", "中",   "-", "[:", "\\b", "\\x{"};
  // The fixed seed gives the same expressions on every run.
  std::mt19937 random(1);
  for (int round = 0; round < 3000; ++round) {
    std::string expression;
    for (size_t n = 1 + random() % 8; n > 0; --n)
      expression += kPieces[random() % std::size(kPieces)];
    // The result is ignored: any outcome will do as long as the call returns.
    Match(expression, "aa中-a");
  }
}

}  // namespace
