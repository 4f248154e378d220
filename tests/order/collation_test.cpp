/*
 * Sort keys for Chinese text are checked from two sides: through searches sorted on string columns
 * in three character sets, and directly on the bytes that CollateKeyBuild writes. KeyOf converts a
 * UTF-8 text to the wanted character set and returns its key, so keys from different sets and
 * modes can be compared as plain strings.
 */
#include "order/collation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kvosearch.h"
#include "shop.h"

namespace {

using testing::ElementsAre;

std::string KeyOf(const std::string& utf8, uint8_t mode, kvo::Charset charset = Y_CHARSET_UTF8) {
  const std::string text = kvo::ConvertText(utf8, Y_CHARSET_UTF8, charset).value();
  std::vector<char> key(kvo::CollatedRoom(text.size()));
  const size_t length = kvo::CollateKeyBuild(text, charset, mode, key.data());
  // Equal lengths show that the key ends with a zero and has none inside, so it can be compared as
  // a C string.
  EXPECT_EQ(length, std::strlen(key.data()));
  return key.data();
}

TEST(Collation, CitiesSortByReadingOrStrokesInEveryCharacterSet) {
  const Json simplified = {"上海", "重庆", "北京", "广州", "Zurich"};
  const Json traditional = {"上海", "重慶", "北京", "廣州", "Zurich"};
  const TestServer server(Catalog({ValueDatabase("utf", "string", simplified),
                                   ValueDatabase("gb", "string", simplified, "gb18030"),
                                   ValueDatabase("big", "string", traditional, "big5")}));
  const auto order = [&](const std::string& database, int mode) {
    return server.FetchIds(
        server.Search("goods", {{"databases", {database}}, {"sort", "v"}, {"collation", mode}}));
  };
  // Mode 1 reads each character by itself and puts 重庆 last, as "zhong"; mode 2 knows the phrase
  // and places it as "chong", right after 北京.
  for (const std::string database : {"utf", "gb", "big"}) {
    EXPECT_THAT(order(database, 1), ElementsAre(5, 3, 4, 1, 2)) << database;
    EXPECT_THAT(order(database, 2), ElementsAre(5, 3, 2, 4, 1)) << database;
  }
  // By strokes the written form matters: 广 has few and comes early, while the traditional 廣 has
  // more than 重 and comes last.
  EXPECT_THAT(order("gb", 3), ElementsAre(5, 1, 4, 3, 2));
  EXPECT_THAT(order("big", 3), ElementsAre(5, 1, 3, 2, 4));
  // Mode 0 leaves the choice to the character set: as mode 1 for UTF-8, as mode 3 for Big5.
  EXPECT_EQ(order("utf", 0), order("utf", 1));
  EXPECT_THAT(order("big", 0), ElementsAre(5, 1, 3, 2, 4));
}

TEST(Collation, TheCharacterSetsAgreeOnEveryIdeograph) {
  for (uint32_t point = 0x4E00; point <= 0x9FA5; ++point) {
    // Encodes the code point as three bytes of UTF-8; 0x4E00 becomes E4 B8 80.
    const std::string text = {static_cast<char>(0xE0 | point >> 12),
                              static_cast<char>(0x80 | (point >> 6 & 0x3F)),
                              static_cast<char>(0x80 | (point & 0x3F))};
    for (const uint8_t mode : {YKS_COLLATE_PINYIN, YKS_COLLATE_STROKES}) {
      const std::string key = KeyOf(text, mode);
      // The leading 0x7F is above the ASCII letters, so ideographs sort after "Zurich".
      ASSERT_THAT(key, testing::AllOf(testing::SizeIs(3), testing::StartsWith("\x7F"))) << text;
      for (const kvo::Charset charset : {Y_CHARSET_GB18030, Y_CHARSET_BIG5}) {
        // A character set that lacks the ideograph has no key to compare.
        if (!kvo::ConvertText(text, Y_CHARSET_UTF8, charset)) continue;
        ASSERT_EQ(KeyOf(text, mode, charset), key) << text << " " << charset;
      }
    }
  }
}

TEST(Collation, APhraseChangesOnlyItsOwnCharacters) {
  const auto plain = [](const std::string& text) { return KeyOf(text, YKS_COLLATE_PINYIN); };
  const auto phrased = [](const std::string& text) { return KeyOf(text, YKS_COLLATE_PHRASES); };
  // The "x" parts 重 from 量, so no phrase is found and the key stays the plain one.
  EXPECT_EQ(phrased("重x量重"), plain("重x量重"));
  EXPECT_EQ(phrased("aé𠀀한"), "aé𠀀한");
  // In the phrase 行 is read "hang", before "he" of 河; by itself it is read "xing", after it.
  EXPECT_LT(phrased("银行"), phrased("银河"));
  EXPECT_GT(plain("银行"), plain("银河"));
  EXPECT_EQ(phrased("银行业a"), plain("银") + phrased("行业") + "a");
  EXPECT_EQ(KeyOf("都江堰市", YKS_COLLATE_PHRASES, Y_CHARSET_BIG5),
            phrased("都江堰") + plain("市"));
}

}  // namespace
