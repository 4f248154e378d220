// What `kvo search` shows, and how the program itself behaves.
#include "search.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "explain.h"
#include "support/test_server.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// A file that cannot be opened gives an empty string, not an error, so a caller that depends on
// the contents has to check them.
std::string FileText(const std::filesystem::path& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

struct Shown {
  bool is_served;
  std::string out;
  std::string errors;
};

// Builds a server for each call, so no result or setting passes from one search to the next. Of
// the twelve records, 1 to 5 are on one side and 6 to 12 on the other, which gives the classes of
// 5 and 7.
Shown Show(const host::SearchOptions& options) {
  Json catalog = R"({"databases": [{"name": "log", "charset": "big5", "default_column": "text",
    "columns": [{"name": "text", "type": "text"}, {"name": "n", "type": "int32"},
                {"name": "side", "type": "string"}]}]})"_json;
  for (int n = 1; n <= 12; ++n) {
    // The escape character and the line break are there to show that control characters of a
    // record do not reach the terminal as they are.
    catalog["databases"][0]["records"].push_back({{"text", "成功\u001B\nline " + std::to_string(n)},
                                                  {"n", n},
                                                  {"side", n <= 5 ? "左" : "右"}});
  }
  const TestServer server(catalog);
  std::ostringstream out;
  std::ostringstream errors;
  const bool is_served = host::RunSearch({}, options, out, errors);
  return {is_served, out.str(), errors.str()};
}

// Sorted by descending n, record 12 comes first, so with ten hits to a page the second page has
// positions 11 and 12, which are records 2 and 1. The sum is that of 1 to 12, and each of the two
// control characters in a text has become a blank.
TEST(Search, ShowsAPageWithItsHitsMarked) {
  const Shown shown = Show({.sources = "log",
                            .query = "成功",
                            .sort = "-n",
                            .class_column = "side",
                            .statistics = "SUM(n)",
                            .page = 2});
  EXPECT_TRUE(shown.is_served);
  EXPECT_EQ(shown.out,
            "12 hits\nSUM(n) = 78\n"
            "\nby side:\n       7  右\n       5  左\n"
            "\n11. log #2\n   text: [成功]  line 2\n   n: 2\n   side: 左\n"
            "\n12. log #1\n   text: [成功]  line 1\n   n: 1\n   side: 左\n"
            "\npage 2 of 2\n");
  // Record 7 has both words and so leads by relevance when no sort is given. Its two neighbouring
  // hits are coloured as one run, blank included.
  EXPECT_THAT(Show({.sources = "log", .query = "line OR 7", .colour = true}).out,
              AllOf(HasSubstr("1. log #7  relevance 1.00"), HasSubstr("\x1B[1;31mline 7\x1B[0m")));
}

// The caret stands under OR, after 13 blanks: 4 of indent, 4 for the two wide characters, then "
// AND " with 5. Counting characters or bytes instead of screen columns would misplace it.
TEST(Search, PointsAtASyntaxError) {
  const Shown shown = Show({.sources = "log", .query = "成功 AND OR x"});
  EXPECT_FALSE(shown.is_served);
  EXPECT_EQ(shown.out, "");
  EXPECT_THAT(shown.errors, AllOf(HasSubstr("error 18520: A term is missing"),
                                  HasSubstr("    成功 AND OR x\n             ^\n")));
}

// The search counts as failed if one source fails, even though the hits of the other are still
// printed.
TEST(Search, ShowsWhatTheOtherSourcesFoundWhenOneFails) {
  const Shown shown = Show({.sources = "log,gone", .query = "12"});
  EXPECT_FALSE(shown.is_served);
  EXPECT_THAT(shown.out, StartsWith("1 hit (log 1, gone 0)\n"));
  EXPECT_THAT(shown.errors, StartsWith("gone: error 180"));
}

TEST(Search, ExplainsEveryErrorCode) {
  const std::regex code_of_error(R"( = (1[78]\d\d\d)\b)");
  for (const char* header :
       {"include/jxrkit.h", "include/kvokernel.h", "source/dbret/base/error.h"}) {
    // The iterators point into this string and the expression above, so both must be named objects
    // that outlive the loop.
    const std::string text = FileText(std::filesystem::path(KVO_SOURCE_DIR) / header);
    std::sregex_iterator code(text.begin(), text.end(), code_of_error);
    // Without this check a header that was moved or could not be read would let the test pass with
    // no code looked at.
    ASSERT_NE(code, std::sregex_iterator()) << header;
    for (; code != std::sregex_iterator(); ++code) {
      EXPECT_THAT(host::Explain({std::stoi((*code)[1])}), Not(HasSubstr("code is unknown")));
    }
  }
}

struct Outcome {
  int status;
  std::string out;
  std::string errors;
};

// Takes the path by value because make_preferred changes it in place. The quotes keep a path with
// blanks together as one argument.
std::string Quoted(std::filesystem::path path) {
  return '"' + path.make_preferred().string() + '"';
}

// Runs the built program. A Windows shell answers the exit status, any other 256 times that.
Outcome Kvo(TestHome& home, const std::string& arguments, std::string_view input = {}) {
  // Each run in a home uses the same three file names, so the outcome holds copies of the texts
  // and not paths.
  const auto out = home.WriteInput("out", "");
  const auto errors = home.WriteInput("errors", "");
  const std::string command = Quoted(KVO_PROGRAM) + " " + arguments + " <" +
                              Quoted(home.WriteInput("in", input)) + " >" + Quoted(out) + " 2>" +
                              Quoted(errors);
  const bool is_windows = std::filesystem::path::preferred_separator == '\\';
  // The Windows shell strips the outermost quotes of a line that begins with one, so the whole
  // command gets another pair there.
  const int status = std::system((is_windows ? '"' + command + '"' : command).c_str());
  // An exit status of 2 arrives from other shells as 512, and the shift by 8 bits brings back 2.
  return {is_windows ? status : status >> 8, FileText(out), FileText(errors)};
}

TEST(Program, LoadsSearchesAndAnswersTheSample) {
  TestHome home;
  const std::string place = Quoted(home.path());
  // The home is still empty here, so the search must fail; this has to run before the load.
  EXPECT_EQ(Kvo(home, "search " + place + " news otters").status, 1);
  ASSERT_EQ(Kvo(home, "load " + place + " " + Quoted(KVO_SOURCE_DIR "/sample/catalog.json")).status,
            0);

  const Outcome search = Kvo(home, "search " + place + " recent otters --sort -day");
  EXPECT_EQ(search.status, 0) << search.errors;
  EXPECT_THAT(search.out, AllOf(StartsWith("1 hit\n"), HasSubstr("[Otters] have been seen")));

  const Outcome refused = Kvo(home, "search " + place + " news otters --user bob");
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.errors, HasSubstr("error 18524"));

  const Outcome batch =
      Kvo(home, "batch " + place + " --threads 2",
          R"({"op": "search", "user": "ann", "databases": ["news", "books"], "query": "绿茶"})");
  EXPECT_EQ(batch.status, 0);
  EXPECT_EQ(Json::parse(batch.out)["hits"], 2);
}

// Status 2 means that the command line itself was wrong, and then only the error stream is written
// to. A well-formed command that cannot be carried out, such as loading a missing file, ends with
// 1.
TEST(Program, TellsBadUsageFromRefusal) {
  TestHome home;
  for (const char* arguments :
       {"", "dance", "search x", "search x y z --page 0", "batch x --threads many"}) {
    const Outcome outcome = Kvo(home, arguments);
    EXPECT_EQ(outcome.status, 2) << arguments;
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.errors, "");
  }
  EXPECT_EQ(Kvo(home, "--help").status, 0);
  EXPECT_EQ(Kvo(home, "load " + Quoted(home.path()) + " missing.json").status, 1);
}

}  // namespace
