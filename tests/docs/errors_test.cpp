// docs/errors.md against the codes that the engine, the kernel and the kit can raise, and against
// the meanings that kvo prints, so that the page and the program say the same.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "explain.h"
#include "support/file_content.h"

namespace {

// The rows of the page's tables: code and meaning, with "\|" read as "|".
std::map<int, std::string> PageMeanings() {
  std::map<int, std::string> meanings;
  const std::string page = FileContent(KVO_SOURCE_DIR "/docs/errors.md");
  const std::regex row(R"(^\| (\d{5}) \| (.*) \|$)", std::regex::multiline);
  for (auto match = std::sregex_iterator(page.begin(), page.end(), row);
       match != std::sregex_iterator(); ++match) {
    const std::string meaning = std::regex_replace((*match)[2].str(), std::regex(R"(\\\|)"), "|");
    EXPECT_TRUE(meanings.emplace(std::stoi((*match)[1]), meaning).second) << (*match)[1];
  }
  return meanings;
}

// The codes that a header declares in its enumerations.
std::vector<int> DeclaredCodes(const std::string& header, const std::string& prefix) {
  std::vector<int> codes;
  const std::string text = FileContent(KVO_SOURCE_DIR + std::string("/") + header);
  const std::regex declared("\\b" + prefix + R"(\w* = (1[78]\d{3})\b)");
  for (auto match = std::sregex_iterator(text.begin(), text.end(), declared);
       match != std::sregex_iterator(); ++match) {
    codes.push_back(std::stoi((*match)[1]));
  }
  return codes;
}

TEST(ErrorPage, SaysWhatKvoSays) {
  const std::map<int, std::string> meanings = PageMeanings();
  ASSERT_GT(meanings.size(), 100u);
  for (const auto& [code, meaning] : meanings) {
    const std::string line = "error " + std::to_string(code) + ": " + meaning + "\n";
    EXPECT_EQ(host::Explain({.code = code}), line);
  }
}

TEST(ErrorPage, ListsEveryDeclaredCode) {
  const std::map<int, std::string> meanings = PageMeanings();
  for (const auto& [header, prefix] :
       {std::pair{"source/dbret/base/error.h", "k"}, std::pair{"include/jxrkit.h", "Y_ERROR_"},
        std::pair{"include/kvokernel.h", "YKE_"}}) {
    const std::vector<int> codes = DeclaredCodes(header, prefix);
    EXPECT_FALSE(codes.empty()) << header;
    for (const int code : codes) EXPECT_TRUE(meanings.contains(code)) << header << ": " << code;
  }
}

}  // namespace
