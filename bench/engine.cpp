/*
 * Writes the corpus as JSON files with a catalog, has them loaded into a home once, and then puts
 * queries to the engine by the name of a database or view. Each request yields a report whose
 * result number the follow-up calls use, either to fetch the best records or to count by tag.
 * LoadHome has to run before a server is started on the home that it answers.
 */
#include "engine.h"

#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numeric>

#include "load.h"

namespace bench {
namespace {

constexpr uint32_t kUser = 1;
constexpr char kUserName[] = "bench";

// Writes the JSON by hand without escaping, which holds as long as texts and tags consist of
// letters, digits and blanks. Answers the catalog's description of the database, which names the
// file relative to the folder.
nlohmann::json WriteDatabase(const std::string& name, std::span<const Record> records,
                             const std::filesystem::path& folder) {
  std::ofstream lines(folder / (name + ".jsonl"));
  for (const Record& record : records) {
    lines << R"({"body":")" << *record.text << R"(","number":)" << record.number << R"(,"tag":")"
          << record.tag << "\"}\n";
  }
  return {{"name", name},
          {"owner", kUserName},
          {"default_column", "body"},
          {"records", name + ".jsonl"},
          {"columns",
           {{{"name", "body"}, {"type", "text"}},
            {{"name", "number"}, {"type", "int32"}},
            {{"name", "tag"}, {"type", "string"}}}}};
}

// Words are quoted, since some are keywords of the query language.
std::string QueryText(const Query& query) {
  // The joint carries the quotes between two words. For red and fox, kAnd gives 'red' * 'fox', kOr
  // gives 'red' + 'fox', and kPhrase keeps both in one pair of quotes: 'red fox'. A single word
  // never meets the joint.
  const char* joint = query.kind == Kind::kPhrase ? " "
                      : query.kind == Kind::kOr   ? "' + '"
                                                  : "' * '";
  std::string text;
  for (const std::string& word : query.words) text += (text.empty() ? "'" : joint) + word;
  return text + "'";
}

host::Report Search(const char* source, const std::string& query, const char* sort, uint32_t top,
                    tagHYTGROUP* group) {
  RequestDatabaseEntry database{};
  std::snprintf(database.name, sizeof database.name, "%s", source);
  // The request only borrows its strings and the database entry, so they have to live until the
  // call returns.
  tagYKS_RetrieveDBRec request{.user = kUser,
                               .user_name = kUserName,
                               .database_count = 1,
                               .databases = &database,
                               .query = query.c_str(),
                               .sort = sort,
                               .top = top,
                               .term_rarity = 1,
                               .history_mode = 1};
  return host::Report(host::OrRefuse(YKF_RetrieveDBRecords(&request, group)));
}

// Asks for positions 1 to kBestCount and drops each record in the callback, so that a timed query
// includes fetching what a user would see first.
void FetchBestIds(uint16_t result) {
  std::array<uint32_t, kBestCount> positions;
  std::iota(positions.begin(), positions.end(), 1);
  tagYKS_RETResultGet request{.user = kUser,
                              .result = result,
                              .length = -1,
                              .position_count = kBestCount,
                              .positions = positions.data(),
                              .callback = [](void*, const ResultFetchRecord*) { return 1; }};
  host::OrRefuse(YKF_GetRetrievalResult(&request));
}

// Each record has exactly one tag, so the counts of the classes add up to the number of hits. The
// tags are far fewer than max_classes, so none is cut off.
uint64_t CountByTag(uint16_t result) {
  const tagYKS_ClassDBRec request{
      .user = kUser, .result = result, .max_classes = UINT16_MAX, .column = "tag"};
  const host::Report report(host::OrRefuse(YKF_ClassRetrievalResult(&request, nullptr)));
  uint64_t total = 0;
  for (const ReportClass& tag : std::span(report->classes, report->class_count)) total += tag.count;
  return total;
}

}  // namespace

std::filesystem::path LoadHome(const Corpus& corpus, const std::filesystem::path& data) {
  const std::filesystem::path home = data / "home";
  const std::filesystem::path loaded_mark = home / "loaded";
  // The mark alone decides: once it exists, the corpus is not looked at. After a change to the
  // records or columns the home must be deleted, or the old data stays in use.
  if (std::filesystem::exists(loaded_mark)) return home;
  const std::filesystem::path input = data / "input";
  std::filesystem::create_directories(input);

  nlohmann::json catalog = {{"users", {{{"name", kUserName}}}}};
  nlohmann::json view = {{"name", kAllParts}, {"owner", kUserName}};
  catalog["databases"].push_back(WriteDatabase(kWhole, corpus.records, input));
  for (size_t part = 0; part < kCopies; ++part) {
    const std::string name = "part" + std::to_string(part);
    catalog["databases"].push_back(WriteDatabase(name, PartOf(corpus, part), input));
    view["members"].push_back(name);
  }
  catalog["views"].push_back(view);
  // The temporary stream is closed at the end of this statement, so the catalog is complete on
  // disk before the load reads it.
  std::ofstream(input / "catalog.json") << catalog;

  const host::LoadResult result = host::Load(home, input / "catalog.json");
  if (!result.ok) throw host::Refusal{0, result.fault};
  std::filesystem::remove_all(input);
  // Comes last, so that a load that was broken off is done again. The braces matter: with
  // parentheses this would declare a variable and create no file.
  std::ofstream{loaded_mark};
  return home;
}

uint64_t AskEngine(const char* source, const Query& query, tagHYTGROUP* group) {
  if (query.kind == Kind::kClass) {
    // The temporary report lives until the end of the statement, so it is still there while
    // CountByTag uses its result.
    return CountByTag(Search(source, QueryText(query), nullptr, 0, group)->result);
  }
  const char* sort = query.kind == Kind::kSort ? "-number" : "RELEVANCE";
  const host::Report report = Search(source, QueryText(query), sort, kBestCount, group);
  if (report->hits != 0) FetchBestIds(report->result);
  return report->hits;
}

void SortEverything(const char* source, tagHYTGROUP* group) {
  Search(source, "%", "number", 0, group);
}

}  // namespace bench
