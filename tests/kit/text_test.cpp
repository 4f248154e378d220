/*
 * Checks the kit's text calls in GB18030, Big5 and UTF-8: conversion, character kinds, case and
 * width, patterns, lists and numbers. Literals are written in UTF-8 and `In` brings them into the
 * character set under test, so most tests depend on conversion working. Many cases use characters
 * whose later bytes look like ASCII, which goes wrong in code that steps by bytes instead of
 * characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jxrkit.h"

namespace {

constexpr int32_t kGb = Y_CHARSET_GB18030;
constexpr int32_t kBig5 = Y_CHARSET_BIG5;
constexpr int32_t kUtf8 = Y_CHARSET_UTF8;

// Passes -1 as the length of a zero-terminated text. A negative result becomes "(failed)", so a
// failure can be compared like any other answer.
std::string Converted(const std::string& text, int32_t from, int32_t to, uint32_t flags = 0) {
  std::vector<char> out(text.size() * 4 + 1);
  const ptrdiff_t length =
      Y_ConvertStream(text.c_str(), -1, from, out.data(), out.size(), to, flags);
  return length < 0 ? "(failed)" : std::string(out.data(), static_cast<size_t>(length));
}

std::string In(int32_t charset, const std::string& text) { return Converted(text, kUtf8, charset); }

TEST(Conversion, GoesBothWays) {
  const std::tuple<const char*, int32_t, const char*> cases[] = {
      {"a中文", kGb, "a\xD6\xD0\xCE\xC4"},
      {"a中文", kBig5, "a\xA4\xA4\xA4\xE5"},
      {"十", kBig5, "\xA4\x51"},
      {"\u0080\u3400\uFFFF", kGb, "\x81\x30\x81\x30\x81\x39\xEE\x39\x84\x31\xA4\x39"},
      {"\U00020000\U0010FFFF", kGb, "\x95\x32\x82\x36\xE3\x32\x9A\x35"},
      // Two-byte codes that GBK leaves to private use, which a system without GB18030 reads.
      {"\u20AC\uFE10\u2E81\u9FB4", kGb, "\xA2\xE3\xA6\xD9\xFE\x50\xFE\x59"}};
  for (const auto& [text, charset, bytes] : cases) {
    EXPECT_EQ(In(charset, text), bytes) << text;
    EXPECT_EQ(Converted(bytes, charset, kUtf8), text);
  }
}

TEST(Conversion, FailsOrMarksWhatTheTargetLacks) {
  EXPECT_EQ(In(kBig5, "汉"), "(failed)");
  EXPECT_EQ(Y_GetLastError(), Y_ERROR_CHARSET);
  // These are the first two bytes of a three-byte character.
  EXPECT_EQ(In(kGb, "\xE4\xB8"), "(failed)");
  // The four bytes have the shape of a GB18030 code but lie beyond the one for U+10FFFF, the last
  // character.
  EXPECT_EQ(Converted("\xFE\x39\xFE\x39", kGb, kUtf8), "(failed)");
  // The character that Big5 lacks and the broken byte each become one question mark.
  EXPECT_EQ(Converted("汉\xFF字", kUtf8, kBig5, Y_CONVERT_LOSSY), "?\?\xA6\x72");

  char text[6] = "\xD6\xD0\xCE\xC4";
  // In UTF-8 the two characters need six bytes and a terminator, one more than the buffer holds.
  // The failed call must leave the text as it was, because the next line converts it again.
  EXPECT_FALSE(Y_ChangeCharset(text, sizeof text, kGb, kUtf8));
  EXPECT_TRUE(Y_ChangeCharset(text, sizeof text, kGb, kBig5));
  char shown[6];
  // `shown` is just as small, but this call keeps the whole characters that fit instead of
  // failing.
  EXPECT_EQ(Y_TranslateText(text, kBig5, shown, sizeof shown, kUtf8), 3u);
  EXPECT_STREQ(shown, "中");
}

TEST(Conversion, ChangesBetweenSimplifiedAndTraditional) {
  EXPECT_EQ(Converted("国家发展体系 ok", kUtf8, kUtf8, Y_CONVERT_TO_TRADITIONAL),
            "國家發展體系 ok");
  // 髮 becomes 发, but 乾 has to stay in 乾坤, although elsewhere it is often simplified to 干. Mapping
  // single characters is therefore not enough.
  EXPECT_EQ(Converted(In(kGb, "頭髮與乾坤"), kGb, kGb, Y_CONVERT_TO_SIMPLIFIED),
            In(kGb, "头发与乾坤"));
}

TEST(Conversion, JoinsSurrogatePairs) {
  // The six escaped bytes are the surrogates D840 and DC00, each encoded as a character of its
  // own. Together they give 0x10000 + (0x40 << 10) + 0 = 0x20000.
  char text[] = "a\xED\xA1\x80\xED\xB0\x80z";
  EXPECT_EQ(Y_UTF8ToUnicode(text + 1, -1), 0x20000u);
  // Three bytes hold only the first surrogate, which without its partner reads as the replacement
  // character U+FFFD.
  EXPECT_EQ(Y_UTF8ToUnicode(text + 1, 3), 0xFFFDu);
  // The pair shrinks in place from six bytes to four, so eight bytes become six.
  EXPECT_EQ(Y_DesurrogateUTF8(text), 6u);
  EXPECT_STREQ(text, "a\U00020000z");
}

TEST(Characters, AreOfOneKindInEveryCharacterSet) {
  // Joins the answers of all the tests, so a character that counted as two kinds would not match.
  // Punctuation answers with its ASCII counterpart, or with a negative number if it has none,
  // shown here as an asterisk.
  const auto kind_of = [](const std::string& text, int32_t charset) {
    const char* c = text.c_str();
    std::string kinds;
    if (Y_IsIdeograph(c, -1, charset)) kinds += "ideograph";
    if (Y_IsAlphabet(c, -1, charset)) kinds += "letter";
    if (Y_IsDigital(c, -1, charset)) kinds += "digit";
    if (Y_IsBlank(c, -1, charset)) kinds += "blank";
    if (const int mark = Y_IsPunct(c, -1, charset))
      kinds += mark < 0 ? '*' : static_cast<char>(mark);
    return kinds;
  };
  const std::pair<const char*, const char*> cases[] = {
      {"中", "ideograph"}, {"z", "letter"}, {"Ω", "letter"}, {"Ａ", "letter"}, {"7", "digit"},
      {"７", "digit"},     {"　", "blank"}, {"\t", "blank"}, {"\n", ""},       {"<", "<"},
      {"（", "("},         {"。", "."},     {"※", "*"},      {"★", ""},        {"", ""}};
  for (const int32_t charset : {kGb, kBig5, kUtf8}) {
    for (const auto& [text, kind] : cases) {
      EXPECT_EQ(kind_of(In(charset, text), charset), kind) << text << " in " << charset;
    }
    // In all three character sets this byte begins a longer character, and alone it is of no kind.
    EXPECT_EQ(kind_of("\xC4", charset), "");
    EXPECT_TRUE(Y_IsNormalStr(In(charset, "a_中1").c_str(), -1, charset));
    EXPECT_FALSE(Y_IsNormalStr(In(charset, "a，").c_str(), -1, charset));
  }
}

TEST(Characters, ChangeCaseAndWidth) {
  for (const int32_t charset : {kGb, kBig5, kUtf8}) {
    // In Big5 the second bytes of 十 and 字 are the letters Q and r.
    const std::string upper = In(charset, "AΩＢ十字");
    const std::string lower = In(charset, "aωｂ十字");
    std::string text = upper;
    Y_ToLowerStr(text.data(), -1, charset);
    EXPECT_EQ(text, lower);
    Y_ToUpperStr(text.data(), -1, charset);
    EXPECT_EQ(text, upper);
    EXPECT_EQ(Y_CompareCaseStr(upper.c_str(), lower.c_str(), charset), 0);
    // With case ignored, "a" is the beginning of the longer text and so sorts before it.
    EXPECT_LT(Y_CompareCaseStr("a", upper.c_str(), charset), 0);

    // Three wide characters of three bytes in UTF-8 and the terminator fill this buffer exactly.
    char wide[10];
    EXPECT_EQ(std::string(wide, Y_AsciiToChineseStr(".5 ", wide, sizeof wide, charset)),
              In(charset, "．５　"));
    EXPECT_EQ(Y_ChineseToAscii(wide, -1, charset), '.');
    // Five wide characters take at least ten bytes, which leaves no room for the terminator. The
    // call then returns 0 instead of a shortened text.
    EXPECT_EQ(Y_AsciiToChineseStr("12345", wide, sizeof wide, charset), 0u);
    EXPECT_EQ(Y_ChineseToAscii(In(charset, "中").c_str(), -1, charset), 0);
  }
  // The lower case of İ has a different length in UTF-8, so it cannot be changed in place and
  // stays. É keeps its two bytes and is changed.
  char shorter_in_lower_case[] = "İÉ";
  Y_ToLowerStr(shorter_in_lower_case, -1, kUtf8);
  EXPECT_STREQ(shorter_in_lower_case, "İé");
}

// A percent sign stands for any run of characters, a question mark for one whole character, and a
// backslash makes the next one literal unless it ends the pattern. For "a%b?" on "abcbd" the match
// must go on from the first b to the second, which has just one character after it.
TEST(Strings, MatchPatternsByWholeCharacters) {
  // In Big5 the second byte of 功 is a backslash.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"", "%", true},         {"", "?", false},       {"abcbd", "a%b?", true},
      {"abcbd", "a%c", false}, {"功能", "??", true},   {"功能", "功%", true},
      {"功", "%\\\\", false},  {"50%", "50\\%", true}, {"500", "50\\%", false},
      {"a\\", "a\\", true}};
  for (const auto& [text, pattern, matches] : cases) {
    EXPECT_EQ(Y_CompareWildcardStr(In(kBig5, text).c_str(), In(kBig5, pattern).c_str(), 1, kBig5),
              matches)
        << text << " against " << pattern;
  }
  // With 0 as the third argument a backslash is an ordinary character, so the percent sign after
  // it still matches "bc".
  EXPECT_TRUE(Y_CompareWildcardStr("a\\bc", "a\\%", 0, kUtf8));
  // There is no b to find, and trying every way to share 5000 letters among the percent signs
  // would practically not end.
  EXPECT_FALSE(
      Y_CompareWildcardStr(std::string(5000, 'a').c_str(), "%a%a%a%a%a%a%a%a%b", 0, kUtf8));
}

TEST(Strings, AreSplitAndJoinedAgain) {
  std::string list = In(kBig5, ",, a b \\功 ,c,");
  const size_t count = Y_SegmentMultiStr(list.data(), ",\\", kBig5);
  // Empty items are dropped and blanks around an item are cut, which leaves "a b", 功 and c. The
  // backslash byte inside 功 must not split it.
  EXPECT_EQ(count, 3u);
  Y_UnSegmentMultiStr(list.data(), count, ';');
  EXPECT_EQ(list.c_str(), In(kBig5, "a b;功;c"));
  EXPECT_EQ(Y_GetFirstCharOffset(list.c_str(), -1, '\\', kBig5), -1);
  // Offsets count bytes: 功 takes bytes 4 and 5, the semicolon byte 6, and c is at 7.
  EXPECT_EQ(Y_GetFirstAnyCharOffset(list.c_str(), -1, "c\\", kBig5), 7);
}

TEST(Numbers, AreReadInEveryWrittenForm) {
  // The number, what is left after it, and its value.
  const std::tuple<std::string, std::string, double> cases[] = {{"010.5", "x", 10.5},
                                                                {"10", ".", 10},
                                                                {".25", "", 0.25},
                                                                {"１２．５", "", 12.5},
                                                                {"二〇二五", "年", 2025},
                                                                {"十五", "", 15},
                                                                {"一百零五", "", 105},
                                                                {"一百五", "", 150},
                                                                {"三点一四", "", 3.14},
                                                                {"壹萬貳仟", "", 12'000},
                                                                {"三亿五万", "", 300'050'000},
                                                                {"两万亿", "", 2e12},
                                                                {"二十", "十", 20}};
  // After 一百 a bare 五 counts tens and gives 150, while 零 before it makes it 105. In 二十十 the second
  // 十 cannot continue the number and is left, like the dot after 10 that no digit follows.
  for (const auto& [number, rest, expected] : cases) {
    uint64_t whole = 1;
    double value = 0;
    EXPECT_EQ(Y_GetGeneralValue(In(kGb, number + rest).c_str(), -1, kGb, &whole, &value),
              In(kGb, number).size())
        << number;
    EXPECT_EQ(value, expected);
    // The whole value drops the fraction, so 10.5 gives 10.
    EXPECT_EQ(whole, static_cast<uint64_t>(expected));
    EXPECT_EQ(Y_IsNumberStr((number + rest).c_str(), -1, kUtf8) != 0, rest.empty());
  }
  // A sign, a percentage and a unit without a digit are refused, and so is 点五, although .25 is
  // accepted.
  for (const char* text : {"", ".", "-1", "百分之五", "万", "点五"}) {
    EXPECT_FALSE(Y_IsNumberStr(text, -1, kUtf8)) << text;
  }
}

TEST(Numbers, NeverWrapAround) {
  uint64_t whole = 0;
  double value = 0;
  EXPECT_EQ(Y_GetGeneralValue(std::string(500, '9').c_str(), -1, kUtf8, &whole, &value), 500u);
  // A value too large for 64 bits stops at the greatest one instead of wrapping.
  EXPECT_EQ(whole, UINT64_MAX);
  EXPECT_GT(value, 1e308);

  uint32_t small = 0;
  // 0 is returned for a number outside the given range, here one above the upper limit and then
  // one below the lower.
  EXPECT_EQ(Y_GetDigitalValue("4294967296", -1, 0, UINT32_MAX, &small), 0u);
  EXPECT_EQ(Y_GetDigitalValue("0", -1, 1, 9, &small), 0u);
  // Only the first nine characters may be read, so the last digit is ignored and the value fits.
  EXPECT_EQ(Y_GetDigitalValue("4294967296", 9, 0, UINT32_MAX, &small), 9u);
  EXPECT_EQ(small, 429496729u);
}

}  // namespace
