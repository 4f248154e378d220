// How text is cut into words, and how a hit is found in it again.
#include <gtest/gtest.h>

#include <string>

#include "charsets.h"
#include "kvokernel.h"

namespace {

using host::FromUtf8;
using host::ToUtf8;

// Only the character set differs at the start; tests then change the returned environment
// directly, before they cut any text with it.
tagYKS_LEXENV LexerFor(int32_t charset) {
  const tagYKS_WordParseEnv parse{.charset = charset, .version = 4};
  tagYKS_LEXENV lexer;
  YKF_LexicalParseInit(&lexer, &parse);
  return lexer;
}

// Terms of one group are joined by '+', and a form mark follows its term after '^'.
std::string Listed(tagYKS_LEXRESULT result, int32_t charset) {
  std::string list;
  for (uint32_t i = 0; i < result.count; ++i) {
    const tagYKS_LEXTERM& term = result.terms[i];
    // A term's offset counts terms, not bytes, so it must equal the index in the result.
    EXPECT_EQ(term.offset, i);
    if (i > 0) list += term.group == result.terms[i - 1].group ? '+' : ' ';
    list += ToUtf8(term.text, charset);
    if (term.form_mark != 0) list += "^" + std::to_string(term.form_mark);
  }
  // The result came by value, so this frees the terms through a copy. The caller's own result must
  // not be read afterwards, which is why Words compares the count first.
  YKF_LexicalResultFree(&result);
  return list;
}

std::string Words(const std::string& text, int32_t charset) {
  const tagYKS_LEXENV lexer = LexerFor(charset);
  const std::string encoded = FromUtf8(text, charset);
  tagYKS_LEXRESULT result;
  EXPECT_TRUE(YKF_LexicalParse(&lexer, encoded.data(), encoded.size(), &result));
  // The count taken without a result must agree with the number of terms that a real parse gives.
  EXPECT_EQ(YKF_LexicalTokenSize(&lexer, encoded.data(), encoded.size()), result.count);
  return Listed(result, charset);
}

std::string Operand(const tagYKS_LEXENV& lexer, const std::string& text,
                    const tagYKS_ColumnDict& column = {}) {
  tagYKS_LEXRESULT result;
  // The encoded text is a temporary that ends with this statement, while Listed reads the terms
  // later, so the result must not point into the operand.
  EXPECT_TRUE(
      YKF_LexicalPhrase(&lexer, FromUtf8(text, lexer.parse.charset).c_str(), &column, &result));
  return Listed(result, lexer.parse.charset);
}

// Every TEST_P on this class runs once for each of the three character sets, with text that is
// written in UTF-8 here and encoded by the test.
class EachCharset : public testing::TestWithParam<int32_t> {};
INSTANTIATE_TEST_SUITE_P(Lexical, EachCharset,
                         testing::Values(Y_CHARSET_GB18030, Y_CHARSET_BIG5, Y_CHARSET_UTF8));

// In Big5 the trail byte of 功 is a backslash and that of 乙 a capital; in GB18030, those of 診 and
// 丄.
TEST_P(EachCharset, CutsWords) {
  // A full stop stays inside a word only between digits: "v1.2.3." keeps two of its three and
  // "a.1" is cut. Each ideograph is a word by itself, while full-width letters are folded and join
  // the ASCII ones after them. In the last case a character of two bytes follows 79 letters; the
  // word ends before it, and "tail" is dropped and does not become a word of its own.
  const std::pair<std::string, std::string> kCases[] = {
      {"It's 10.5% OFF, v1.2.3. a.1 1. 2", "it s 10.5 off v1.2.3 a 1 1 2"},
      {"乙功X光、診ＡＢ１c", "乙 功 x 光 診 ａｂ１c"},
      {"ΑΒΓ-δ a_b\\c", "αβγ δ a b c"},
      {" .\n", ""},
      {std::string(79, 'A') + "Ωtail end", std::string(79, 'a') + " end"},
  };
  for (const auto& [text, words] : kCases) EXPECT_EQ(Words(text, GetParam()), words);
}

TEST_P(EachCharset, CutsOperandsAtUnescapedWildcards) {
  const tagYKS_LEXENV lexer = LexerFor(GetParam());
  // An unescaped wildcard becomes a term of its own, even in the middle of a word.
  EXPECT_EQ(Operand(lexer, "Ri%er ? 功%診?"), "ri % er ? 功 % 診 ?");
  // An escaped wildcard is ordinary punctuation and disappears. In a\\% the first backslash
  // escapes the second, so the percent sign is a wildcard again; b\c closes up to one word, and a
  // backslash at the end is ignored.
  EXPECT_EQ(Operand(lexer, R"(50\% why\? a\\% b\c\)"), "50 why a % bc");
}

TEST(Lexical, GroupsIdeographsOfFreeTextFromEitherEnd) {
  tagYKS_LEXENV lexer = LexerFor(Y_CHARSET_UTF8);
  lexer.free_text = 1;
  lexer.group_limit = 2;
  // The group limit has no effect until the parse uses a dictionary.
  EXPECT_EQ(Operand(lexer, "一二三"), "一 二 三");
  lexer.parse.dictionary = 1;
  // Groups fill up to two from the left, so 三 is left over. Punctuation and other words end a run,
  // hence 四 does not join 三.
  EXPECT_EQ(Operand(lexer, "一二三，四五a六"), "一+二 三 四+五 a 六");
  lexer.direction = -1;
  // Counted from the end, the odd ideograph is left over at the front.
  EXPECT_EQ(Operand(lexer, "一二三"), "一 二+三");
}

TEST(Lexical, MarksTheFormsThatAColumnHas) {
  tagYKS_LEXENV lexer = LexerFor(Y_CHARSET_UTF8);
  // "Bill" gets mark 2 where the column has it; "iPod" has no capital at its start and gets none.
  // With forms 1 the same "Bill" stays plain.
  EXPECT_EQ(Operand(lexer, "Bill iPod 中", {.marked_forms = 3}), "bill^2 ipod 中");
  EXPECT_EQ(Operand(lexer, "Bill", {.marked_forms = 1}), "bill");
  lexer.option = 1;
  // With this option the accented word gets mark 1, and the ideograph gets one because the column
  // keeps variants.
  EXPECT_EQ(Operand(lexer, "Él 中", {.marked_forms = 1, .ideograph_variants = 1}), "él^1 中^1");
  lexer.plain_forms = 1;
  lexer.parse.case_sensitive = 1;
  // Plain forms suppress the mark that the column would allow, and a case-sensitive parse keeps
  // the capital.
  EXPECT_EQ(Operand(lexer, "Bill", {.marked_forms = 3}), "Bill");
}

TEST_P(EachCharset, TracesHitsInAnyOrder) {
  const std::string text =
      FromUtf8("\n One two... Three 4.5!\r\n\n?\n中文。five six？seven", GetParam());
  // Words count from 0 within a sentence and sentences from 0 within a segment, but a count may
  // run past its unit. From segment 0, sentence 3 is "five six", since 中文 is number 2, and
  // position 3 of the first sentence is "4.5". A length past the end of the text stops at the last
  // word, as the 9 does at "seven".
  const struct {
    uint32_t segment, sentence, position, length;
    const char* covered;  // null: there is no such place
    const char* sentence_start;
  } kCases[] = {
      {0, 0, 1, 1, "two", "O"},           {0, 1, 0, 2, "Three 4.5", "T"},
      {1, 0, 1, 1, "文", "中"},           {1, 2, 0, 9, "seven", "s"},
      {1, 1, 1, 1, "six", "f"},           {0, 0, 3, 2, "4.5!\r\n\n?\n中", "T"},
      {0, 3, 0, 1, "five", "f"},          {1, 0, 3, 1, "six", "f"},
      {2, 0, 0, 1, nullptr, ""},          {1, 3, 0, 1, nullptr, ""},
      {0, 1, UINT32_MAX, 1, nullptr, ""}, {0, 0, 0, 1, "One", "O"},
  };
  // One trace serves all rows, forwards, backwards and after misses, so a result must not depend
  // on where the previous call stopped. It holds a pointer to the text, which has to outlive it.
  tagYKS_LEXTRACE trace{.text = text.data(),
                        .text_length = static_cast<uint32_t>(text.size()),
                        .charset = GetParam()};
  for (const auto& c : kCases) {
    SCOPED_TRACE(&c - kCases);
    trace.segment = c.segment;
    trace.sentence = c.sentence;
    trace.position = c.position;
    trace.length = c.length;
    ASSERT_EQ(YKF_LexicalPointTrace(&trace), c.covered != nullptr);
    // The offsets are read only for a place that was found.
    if (c.covered == nullptr) continue;
    EXPECT_EQ(ToUtf8(text.substr(trace.byte_offset, trace.byte_length), GetParam()), c.covered);
    EXPECT_TRUE(
        ToUtf8(text.substr(trace.sentence_offset), GetParam()).starts_with(c.sentence_start));
  }
}

// Where the hits of a column show that their segments or sentences are units, a hit stays in its.
TEST_P(EachCharset, TracesNoHitPastTheEndOfAUnitOfItsScope) {
  const std::string text = FromUtf8("One two... Three 4.5!\n中文。five six？seven", GetParam());
  // Sentence 0 has two words, so position 3 needs the next sentence and is refused where sentences
  // are units. "five" as sentence 3 of segment 0 crosses a segment but no sentence, so only a
  // scope that includes segments refuses it. Position 4 from the start would be 中, which is in the
  // next segment.
  const struct {
    uint32_t scope, segment, sentence, position;
    const char* covered;  // null: there is no such place
  } kCases[] = {
      {YKS_SCOPE_SAME, 0, 0, 3, "4.5"},          {YKS_SCOPE_SENTENCES, 0, 0, 3, nullptr},
      {YKS_SCOPE_SENTENCES, 0, 3, 0, "five"},    {YKS_SCOPE_BOTH, 0, 3, 0, nullptr},
      {YKS_SCOPE_SEGMENTS, 1, 0, 3, "six"},      {YKS_SCOPE_BOTH, 1, 0, 3, nullptr},
      {YKS_SCOPE_SEGMENTS, 0, 0, 4, nullptr},    {YKS_SCOPE_BOTH, 1, 1, 1, "six"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(&c - kCases);
    tagYKS_LEXTRACE trace{.text = text.data(),
                          .text_length = static_cast<uint32_t>(text.size()),
                          .charset = GetParam(),
                          .scope = c.scope,
                          .segment = c.segment,
                          .sentence = c.sentence,
                          .position = c.position,
                          .length = 1};
    ASSERT_EQ(YKF_LexicalPointTrace(&trace), c.covered != nullptr);
    if (c.covered == nullptr) continue;
    EXPECT_EQ(ToUtf8(text.substr(trace.byte_offset, trace.byte_length), GetParam()), c.covered);
  }
}

}  // namespace
