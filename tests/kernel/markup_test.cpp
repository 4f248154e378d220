// The text of HTML and XML documents.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kvokernel.h"
#include "support/test_home.h"

namespace {

int Y_CALLBACK KeepText(void* kept, const char* text, size_t length) {
  // The text comes with its length and is copied here; a second call would replace the first text,
  // not add to it.
  static_cast<std::string*>(kept)->assign(text, length);
  return 1;
}

std::string TextOf(uint16_t format, const std::string& document, int32_t charset = Y_CHARSET_UTF8) {
  std::string text;
  EXPECT_EQ(YKF_CheckTraceProc(format)(document.data(), document.size(), charset, KeepText, &text),
            1);
  return text;
}

TEST(Markup, HtmlKeepsWhatAReaderSees) {
  // Runs of white space shrink to one space, and inline tags leave no gap, so "t" and "wo" join. A
  // script is skipped up to its own end tag, even past a quoted </p>. A quoted > does not end a
  // tag, and a < before a space starts none. References to 0 or to a surrogate stay as written.
  const std::pair<const char*, const char*> kCases[] = {
      {"<!DOCTYPE html><TITLE>Top</TITLE>\n<p>one\n  <b>t</b>wo<br>three</p>",
       "Top\none two\nthree"},
      {"<tr><td>a</td><td>b</td></tr>", "a b"},
      {"a<script>if (x<y) s='</p>'</SCRIPT >b<!-- <p> c -->d", "a\nbd"},
      {"<a title = \"1 > 0\" href='x'>link</a> 1 < 2", "link 1 < 2"},
      {"&lt;caf&eacute;&#x4E2D;&#25991;&nbsp;R&D &bogus; &#0; &#xD800;",
       "<café中文 R&D &bogus; &#0; &#xD800;"},
  };
  for (const auto& [document, text] : kCases) EXPECT_EQ(TextOf(YKS_FORMAT_HTML, document), text);
  // The second character has no code in Big5 and becomes a space.
  EXPECT_EQ(TextOf(YKS_FORMAT_HTML, "a&#x4E2D;&#x1F600;b", Y_CHARSET_BIG5), "a\xA4\xA4 b");
}

TEST(Markup, EveryXmlElementIsALine) {
  EXPECT_EQ(
      TextOf(YKS_FORMAT_XML, "<?xml version='1.0'?><a><b>x</b><b/>y <![CDATA[<z>&amp;]]></a>"),
      "x\ny <z>&amp;");
}

TEST(Markup, FilterWritesWhatThereIsOfABrokenDocument) {
  TestHome home;
  const std::string path = home.WriteInput("text", "").string();
  // The text breaks off inside a quoted attribute: the call fails, yet the words before the tag
  // are written.
  EXPECT_FALSE(YKF_FilterHTML("some<a href='", 13, Y_CHARSET_UTF8, path.c_str()));
  EXPECT_EQ(Y_GetLastError(), YKE_FILTER_TRUNCATED);
  std::string written;
  std::getline(std::ifstream(path), written);
  EXPECT_EQ(written, "some");

  // A sound document without any text is also a failure, with an error of its own.
  EXPECT_FALSE(YKF_FilterXML("<a/>", 4, Y_CHARSET_UTF8, path.c_str()));
  EXPECT_EQ(Y_GetLastError(), YKE_FILTER_EMPTY);
}

}  // namespace
