// The worked examples of docs/query-language.md, run against the sample. Each ```query block of
// that page names its databases, a query or a word query, and what it finds, lists or fails with:
//
//     in:    news, books          the databases, the first of which a word query lists
//     first: harbour              searches made before, in a fresh history (optional, repeated)
//     query: river AND ferry      or  words: b%/FRE>=3
//     finds: news 1 2; books 3    or  finds: nothing,  lists: boat bridge,  fails: 18514
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_content.h"
#include "support/test_server.h"

namespace {

struct Example {
  int line = 0;  // of the block's opening fence
  std::vector<std::string> databases;
  std::vector<std::string> first;
  std::string query;
  bool is_word_query = false;
  std::string expected;  // the "finds", "lists" or "fails" line, with its key
};

std::string Trimmed(std::string text) {
  const size_t begin = text.find_first_not_of(' ');
  const size_t end = text.find_last_not_of(' ');
  return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, separator)) {
    if (!Trimmed(part).empty()) parts.push_back(Trimmed(part));
  }
  return parts;
}

std::vector<Example> ReadExamples(const std::string& page) {
  std::vector<Example> examples;
  std::stringstream lines(page);
  std::string line;
  Example* open = nullptr;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (open == nullptr) {
      if (line == "```query") open = &examples.emplace_back(Example{.line = number});
      continue;
    }
    if (line == "```") {
      open = nullptr;
      continue;
    }
    const size_t colon = line.find(':');
    const std::string key = line.substr(0, colon);
    const std::string value = colon == std::string::npos ? "" : Trimmed(line.substr(colon + 1));
    if (key == "in") {
      open->databases = Split(value, ',');
    } else if (key == "first") {
      open->first.push_back(value);
    } else if (key == "query" || key == "words") {
      open->query = value;
      open->is_word_query = key == "words";
    } else {
      open->expected = key + ": " + value;
    }
  }
  return examples;
}

// The sample's catalog, with its records read in, so that TestHome can load it anywhere.
Json SampleCatalog() {
  const std::string folder = KVO_SOURCE_DIR "/sample/";
  Json catalog = Json::parse(FileContent(folder + "catalog.json"));
  for (Json& database : catalog["databases"]) {
    Json records = Json::array();
    std::stringstream lines(FileContent(folder + database["records"].get<std::string>()));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) records.push_back(Json::parse(line));
    }
    database["records"] = records;
  }
  return catalog;
}

// What the engine makes of an example, written as the page writes it.
std::string Outcome(const TestServer& server, const Example& example) {
  Json request = {{"query", example.query}};
  if (example.is_word_query) {
    request["op"] = "words";
    request["database"] = example.databases.front();
  } else {
    request["op"] = "search";
    request["databases"] = example.databases;
  }
  const Json reply = server.Call(request);
  if (ErrorOf(reply) != 0) return "fails: " + std::to_string(ErrorOf(reply));
  const Json records = server.Fetch(reply);
  if (records.empty()) return "finds: nothing";
  std::string outcome;
  if (example.is_word_query) {
    outcome = "lists:";
    for (const Json& record : records) {
      outcome += " " + record["columns"][0]["text"].get<std::string>();
    }
    return outcome;
  }
  // By database in the order of the request, each with its ids ascending. A view's records come
  // under the names of its members.
  std::vector<std::string> databases = example.databases;
  for (const Json& record : records) {
    const std::string name = record["database"];
    if (std::find(databases.begin(), databases.end(), name) == databases.end()) {
      databases.push_back(name);
    }
  }
  for (const std::string& database : databases) {
    std::vector<uint32_t> ids;
    for (const Json& record : records) {
      if (record["database"] == database) ids.push_back(record["id"]);
    }
    if (ids.empty()) continue;
    std::sort(ids.begin(), ids.end());
    outcome += outcome.empty() ? "finds: " : "; ";
    outcome += database;
    for (const uint32_t id : ids) outcome += " " + std::to_string(id);
  }
  return outcome;
}

TEST(QueryLanguage, EveryExampleOfThePageHolds) {
  const std::vector<Example> examples =
      ReadExamples(FileContent(KVO_SOURCE_DIR "/docs/query-language.md"));
  ASSERT_GT(examples.size(), 50u);
  const Json catalog = SampleCatalog();
  auto server = std::make_unique<TestServer>(catalog);
  for (const Example& example : examples) {
    SCOPED_TRACE("docs/query-language.md:" + std::to_string(example.line) + ": " + example.query);
    ASSERT_FALSE(example.databases.empty() || example.query.empty() || example.expected.empty());
    if (!example.first.empty()) {
      // Result numbers count from 1 in a fresh history.
      server.reset();
      server = std::make_unique<TestServer>(catalog);
      for (const std::string& query : example.first) {
        server->Must({{"op", "search"}, {"databases", example.databases}, {"query", query}});
      }
    }
    try {
      EXPECT_EQ(Outcome(*server, example), example.expected);
    } catch (const std::exception& failure) {
      ADD_FAILURE() << failure.what();
    }
  }
}

}  // namespace
