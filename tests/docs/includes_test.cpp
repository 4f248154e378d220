// The includes between the engine's folders against docs/architecture.md: the line of folders, on
// which a folder includes only those to its left, the table of calls that go back up it, and the
// graph that the page draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/file_content.h"

namespace {

const std::filesystem::path kEngine = KVO_SOURCE_DIR "/source/dbret";

// One include of an engine header by an engine file, both named from the engine's folder.
struct Include {
  std::string file;    // "history/commit.cpp"
  std::string header;  // "order/entry_sort.h"

  std::string From() const { return file.substr(0, file.find('/')); }
  std::string To() const { return header.substr(0, header.find('/')); }
  auto operator<=>(const Include&) const = default;
};

using Graph = std::map<std::string, std::set<std::string>>;

struct Page {
  std::vector<std::string> line;  // the folders, from the lowest
  std::set<Include> back_calls;   // the table's headers, with the files that may include them
  Graph down;                     // the graph as drawn
  Graph back;
};

std::vector<std::string> Words(const std::string& text, const std::regex& word) {
  std::vector<std::string> words;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), word);
       match != std::sregex_iterator(); ++match) {
    words.push_back((*match)[1].str());
  }
  return words;
}

Page ReadPage() {
  const std::string page = FileContent(KVO_SOURCE_DIR "/docs/architecture.md");
  Page read;
  std::smatch match;
  if (std::regex_search(page, match,
                        std::regex(R"(^    (base(?: < \w+)+)$)", std::regex::multiline))) {
    read.line = Words(match[1].str(), std::regex(R"((\w+))"));
  }

  const std::regex row(R"(^\| [^|]+ \| `([\w/.]+)` \| ([^|]+) \| [^|]+ \|$)",
                       std::regex::multiline);
  for (auto found = std::sregex_iterator(page.begin(), page.end(), row);
       found != std::sregex_iterator(); ++found) {
    for (const std::string& file : Words((*found)[2].str(), std::regex(R"(`([\w/.]+)`)"))) {
      read.back_calls.insert({file, (*found)[1].str()});
    }
  }

  const std::regex drawn(R"(^    (\w+) +-> ([\w ]+?)(?: +back: ([\w ]+))?$)",
                         std::regex::multiline);
  for (auto found = std::sregex_iterator(page.begin(), page.end(), drawn);
       found != std::sregex_iterator(); ++found) {
    const std::regex word(R"((\w+))");
    for (const std::string& to : Words((*found)[2].str(), word)) read.down[(*found)[1]].insert(to);
    for (const std::string& to : Words((*found)[3].str(), word)) read.back[(*found)[1]].insert(to);
  }
  return read;
}

// Every include of a header in one of the engine's folders, by a file in another.
std::vector<Include> EngineIncludes(const std::vector<std::string>& folders) {
  std::vector<Include> includes;
  const std::regex directive(R"re(^#include "(\w+/[\w.]+)")re", std::regex::multiline);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kEngine)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    const std::string file = entry.path().lexically_relative(kEngine).generic_string();
    for (const std::string& header : Words(FileContent(entry.path()), directive)) {
      const Include include{file, header};
      const bool is_engine = std::ranges::find(folders, include.To()) != folders.end();
      if (is_engine && include.To() != include.From()) includes.push_back(include);
    }
  }
  return includes;
}

// Where a folder stands on the line; past its end when it is not on it.
size_t Place(const std::vector<std::string>& line, const std::string& folder) {
  return static_cast<size_t>(std::ranges::find(line, folder) - line.begin());
}

bool GoesBack(const Page& page, const Include& include) {
  return Place(page.line, include.To()) > Place(page.line, include.From());
}

class IncludePage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(page.line.size(), 10u) << "the line of folders";
    ASSERT_FALSE(page.back_calls.empty()) << "the table of calls back";
    includes = EngineIncludes(page.line);
    ASSERT_FALSE(includes.empty());
  }

  const Page page = ReadPage();
  std::vector<Include> includes;
};

TEST_F(IncludePage, PlacesEveryFolderOnTheLine) {
  for (const auto& entry : std::filesystem::directory_iterator(kEngine)) {
    if (!entry.is_directory()) continue;
    const std::string folder = entry.path().filename().string();
    EXPECT_LT(Place(page.line, folder), page.line.size()) << folder;
  }
}

TEST_F(IncludePage, LetsAnIncludeGoBackOnlyThroughTheTable) {
  for (const Include& include : includes) {
    if (!GoesBack(page, include)) continue;
    EXPECT_TRUE(page.back_calls.contains(include))
        << include.file << " includes " << include.header << ", up the line from " << include.From()
        << " to " << include.To() << ": move what it needs down, or name the call in the table";
  }
}

TEST_F(IncludePage, NamesOnlyCallsThatGoBack) {
  for (const Include& call : page.back_calls) {
    EXPECT_TRUE(GoesBack(page, call)) << call.file << " may include " << call.header << " anyway";
    EXPECT_NE(std::ranges::find(includes, call), includes.end())
        << call.file << " no longer includes " << call.header;
  }
}

TEST_F(IncludePage, DrawsTheRealGraph) {
  Graph down;
  Graph back;
  for (const Include& include : includes) {
    (GoesBack(page, include) ? back : down)[include.From()].insert(include.To());
  }
  EXPECT_EQ(page.down, down);
  EXPECT_EQ(page.back, back);
}

}  // namespace
