// The small exports that look after stored results and the directory of the histories.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "support/test_server.h"

namespace {

namespace fs = std::filesystem;

// All three records hold "red", so a search for it has 3 hits, a number the tests can tell from a
// count they pass in.
Json Shelf() {
  return {{"databases", R"([{"name": "shelf", "default_column": "body",
                             "columns": [{"name": "body", "type": "text"}],
                             "records": [{"body": "red"}, {"body": "red"}, {"body": "red"}]}])"_json}};
}

TEST(ResultExports, ANumberOfZeroNamesNoResult) {
  const TestServer server(Shelf());
  for (const char* op : {"report", "check", "resume", "lock", "sort", "classify", "fetch"}) {
    Json request = {{"op", op}, {"result", 0}, {"first", 1}, {"count", 1}};
    // classify gets its column so that the number 0 is what it is refused for.
    if (std::string_view(op) == "classify") request["column"] = "body";
    EXPECT_EQ(ErrorOf(server.Call(request)), 18518) << op;
  }
}

TEST(ResultExports, ACountIsKeptOnlyWhenAskedFor) {
  const TestServer server(Shelf());
  const Json result = server.Search("red")["result"];
  const auto count = [&](bool keep) {
    // The request claims 5 records where the result has 3: with keep_count the claim comes back,
    // without it the real count does.
    return server.Must({{"op", "lock"}, {"result", result}, {"count", 5}, {"keep_count", keep}})
        .at("count");
  };
  EXPECT_EQ(count(true), 5);
  EXPECT_EQ(count(false), 3);
}

// The base directory is the process's for good, so it is set in a child process.
TEST(ResultExports, HistoriesLieUnderTheBaseDirectoryByUser) {
  const fs::path temp = fs::temp_directory_path() / ("kvo-base-" + std::to_string(std::rand()));
  // The added 1 is the separator. For a length of 20, longest gets 107 letters and is 19 + 1 + 107
  // = 127 characters long, the most that is accepted; too_long has one more. The check below keeps
  // the subtraction from wrapping around.
  const size_t length = temp.string().size() + 1;
  ASSERT_LT(length, 100U);
  const fs::path longest = temp / std::string(127 - length, 'b');
  const fs::path too_long = temp / std::string(128 - length, 'b');
  fs::create_directories(longest);
  // It exists as well, so that only its length can be the reason for refusing it.
  fs::create_directories(too_long);
  const fs::path file = temp / "file";
  std::ofstream(file) << "x";

  const auto check = [&] {
    const auto set = [](const char* directory) {
      return YKF_SetRetievalTempDir(directory) != 0 ? 0 : Y_GetLastError();
    };
    const int refusals[] = {set(nullptr), set(""), set(file.string().c_str()),
                            set(too_long.string().c_str())};
    char path[Y_PATH_SIZE] = {};
    // The order matters: the base must be set before a history directory is asked for. The test
    // made only the base, so the directory found there is the work of the call.
    const bool is_set = set(longest.string().c_str()) == 0 &&
                        YKF_GetRetievalHistDir(path, 1234, 1) == 1 && fs::is_directory(path) &&
                        YKF_GetRetievalHistDir(nullptr, 1, 0) == 0 && Y_GetLastError() == 17496;
    // The exit check matches what the child writes to stderr. The base is cut off because its name
    // varies.
    std::cerr << refusals[0] << ' ' << refusals[1] << ' ' << refusals[2] << ' ' << refusals[3]
              << ' ' << is_set << ' '
              << fs::path(std::string(path).substr(longest.string().size())).generic_string();
    std::exit(0);
  };
  EXPECT_EXIT(check(), testing::ExitedWithCode(0), "^17420 17420 17420 17419 1 /HIST/210/1234/$");
  fs::remove_all(temp);
}

}  // namespace
