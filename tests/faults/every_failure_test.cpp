// One scenario that calls all 23 exports, run again and again while each allocation (the kit's and
// a standard container's) and each file call of one of its steps fails in turn, with the cache off
// and on. Each time the step fails with a code or succeeds, no exception leaves the export, nothing
// is leaked, no file is left behind, the results stored before are intact, and the step succeeds
// when it is asked again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "faults/news_catalog.h"
#include "faults/seams.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kQuery = "apple OR car OR pear OR taxi OR 苹果 OR last";
constexpr uint32_t kHits = 6;  // records 1, 2, 3, 4, 5 and 8
constexpr float kAgeFactor = 0.8F;
constexpr uint32_t kAgeLimitDays[YKS_AGE_LIMITS] = {7, 30, 91, 365, 1095};
constexpr uint32_t kCacheMegabytes = 128;
// A step with more calls than this has only every so many of them failed, and its first ones.
constexpr long kMostFaultsPerStep = 400;
constexpr long kFirstCallsAlwaysFailed = 60;
constexpr long kMostFaultsPerCacheStart = 30;

const RequestDatabaseEntry kNews = {"news", ""};

// What the steps leave for each other.
struct Scenario {
  TestServer* server = nullptr;
  bool cache = false;
  uint16_t stored = 0;         // made before the sweep, read by the steps
  uint16_t held = 0;           // made by the latest start of the cache, which holds its files
  uint32_t eve = 0;            // a user whose history holds one result
  std::vector<uint16_t> made;  // results of this run of a step, removed after it
  std::string traced_text;     // a fetched column and its stored points, for the retrace
  std::vector<tagYKU_HitPoint> points;
};

// Keeps the last error of the call before it across calls that are only cleaning up.
class ErrorKept {
 public:
  ErrorKept() : code_(Y_GetLastError()) { Y_GetLastErrorPrompt(prompt_, sizeof prompt_); }
  ~ErrorKept() {
    if (code_ != 0) Y_SetLastError(code_, prompt_, __FILE__, __LINE__);
  }
  ErrorKept(const ErrorKept&) = delete;
  ErrorKept& operator=(const ErrorKept&) = delete;

 private:
  int32_t code_;
  char prompt_[Y_PROMPT_SIZE] = {};
};

uint32_t User(const Scenario& scenario) { return scenario.server->user_id(); }

tagYKS_RetrieveDBRec SearchRequest(const Scenario& scenario) {
  tagYKS_RetrieveDBRec request{};
  request.user = User(scenario);
  request.user_name = scenario.server->user_name().c_str();
  request.database_count = 1;
  request.databases = &kNews;
  request.query = kQuery;
  request.history_mode = 1;
  return request;
}

void Note(Scenario& scenario, uint16_t result) {
  const faults::Unarmed unarmed;
  scenario.made.push_back(result);
}

// Answers the result's number, or 0.
uint16_t Keep(Scenario& scenario, tagYKS_RETReport* report, uint32_t hits) {
  const host::Report owned(report);
  if (!owned || owned->result == 0) return 0;
  Note(scenario, owned->result);
  return owned->hits == hits ? owned->result : 0;
}

struct Delivery {
  Scenario* scenario;
  uint32_t records = 0;
};

int Y_CALLBACK TakeRecord(void* argument, const ResultFetchRecord* record) {
  auto& delivery = *static_cast<Delivery*>(argument);
  ++delivery.records;
  if (delivery.scenario == nullptr || record->column_count == 0) return 1;
  const ResultFetchColumn& column = record->columns[0];
  if (column.point_count > 0 && delivery.scenario->points.empty() && column.text != nullptr) {
    const faults::Unarmed unarmed;
    delivery.scenario->traced_text = column.text;
    delivery.scenario->points.assign(column.points, column.points + column.point_count);
  }
  return 1;
}

// ---- The steps: each answers whether it succeeded. ----

bool Initialise(Scenario&) {
  YKF_FreeRetrieResource();
  return YKF_InitRetrieResource(kAgeFactor, kAgeLimitDays) == 1;
}

// Sets the directory that holds "HIST", the histories' folder, to what it is already.
bool SetDirectory(Scenario& scenario) {
  char directory[Y_PATH_SIZE] = {};
  if (YKF_GetRetievalHistDir(directory, User(scenario), 1) != 1 ||
      YKF_GetRetievalHistDir(directory, 0, 0) != 1) {
    return false;
  }
  const faults::Unarmed unarmed;
  const fs::path histories = fs::path(directory).lexically_normal();
  const fs::path base =
      (histories.has_filename() ? histories : histories.parent_path()).parent_path();
  return YKF_SetRetievalTempDir(base.string().c_str()) == 1;
}

// The user's history is on disk, and a result made while the cache runs has its files in memory:
// a shut must put them on disk, or else keep the cache running.
void HoldResult(Scenario& scenario) {
  if (!scenario.cache) return;
  if (scenario.held != 0) YKF_RemoveRetrievalHist(User(scenario), scenario.held);
  tagYKS_RetrieveDBRec request = SearchRequest(scenario);
  const host::Report report(YKF_RetrieveDBRecords(&request, nullptr));
  scenario.held = report ? report->result : 0;
  EXPECT_NE(scenario.held, 0) << "error " << Y_GetLastError();
}

bool StartCache(Scenario& scenario) {
  if (!scenario.cache) return true;
  YKF_ShutRetrievalCache();
  tagYKS_RETCacheCFG config{};
  config.memory_files = 1;
  config.megabytes = kCacheMegabytes;
  config.create_directory = 1;
  {
    const faults::Unarmed unarmed;
    const std::string directory = (scenario.server->home().path() / "CACHE").string();
    std::snprintf(config.directory, sizeof config.directory, "%s", directory.c_str());
  }
  return YKF_StartRetrievalCache(&config) > 0;
}

bool LoadCache(Scenario& scenario) {
  const tagYKS_RETSource source = {"news", ""};
  return YKF_LoadRetrievalCache(&source, "DATA", nullptr, nullptr) == (scenario.cache ? 1 : 0);
}

bool SearchRecords(Scenario& scenario) {
  tagYKS_RetrieveDBRec request = SearchRequest(scenario);
  request.statistics = "SUM(price), COUNT(*)";
  request.sort = "-day, RELEVANCE";
  request.vector = 1;
  return Keep(scenario, YKF_RetrieveDBRecords(&request, nullptr), kHits) != 0;
}

bool SearchWords(Scenario& scenario) {
  tagYKS_RetrieveDBWord request{};
  request.user = User(scenario);
  request.user_name = scenario.server->user_name().c_str();
  std::strcpy(request.database, "news");
  request.query = "body = app%";
  return Keep(scenario, YKF_RetrieveDBWords(&request), 2) != 0;  // "apple", "apples"
}

bool ReadReport(Scenario& scenario) {
  const host::Report report(YKF_GetRetrievalReport(User(scenario), scenario.stored));
  return report && report->hits == kHits;
}

bool CheckResult(Scenario& scenario) {
  return YKF_CheckRetrievalHist(User(scenario), scenario.stored) == scenario.stored;
}

bool LockResult(Scenario& scenario) {
  tagYKS_RETResultLock lock{User(scenario), scenario.stored, 0, 0};
  const int32_t count = YKF_LockupRetrievalResult(&lock);
  YKF_UnlockRetrievalResult(User(scenario), scenario.stored);
  return count == int32_t(kHits);
}

bool SortResult(Scenario& scenario) {
  tagYKS_SortDBRec request{};
  request.user = User(scenario);
  request.result = scenario.stored;
  request.sort = "title, -price";
  request.vector = 1;
  return YKF_SortRetrievalResult(&request, nullptr) == int32_t(kHits);
}

int Y_CALLBACK CountSortPage(void* argument, const tagYKS_RETSortPage* page) {
  *static_cast<uint32_t*>(argument) += page->record_count;
  return 1;
}

bool ReadSortKeys(Scenario& scenario) {
  uint32_t records = 0;
  tagYKS_RETSortGet request{User(scenario), scenario.stored, 1, int32_t(kHits), 0,
                            CountSortPage,  &records};
  return YKF_GetRetrievalSort(&request) == 1 && records == kHits;
}

bool Classify(Scenario& scenario) {
  tagYKS_ClassDBRec request{};
  request.user = User(scenario);
  request.result = scenario.stored;
  std::strcpy(request.column, "tags");
  request.max_classes = 100;
  const host::Report report(YKF_ClassRetrievalResult(&request, nullptr));
  return report && report->class_count == 3;  // fruit, red, vehicle
}

// Fetches the result's records, with their stored hits when `scenario` is given to take them.
bool FetchAll(Scenario& scenario, uint16_t number, Scenario* taker) {
  const uint32_t positions[kHits] = {1, 2, 3, 4, 5, 6};
  Delivery delivery{taker};
  tagYKS_RETResultGet request{};
  request.user = User(scenario);
  request.result = number;
  request.trace = taker != nullptr ? YKS_TRACE_STORED : 0;
  request.columns = "body";
  request.position_count = int32_t(kHits);
  request.positions = positions;
  request.callback = TakeRecord;
  request.argument = &delivery;
  return YKF_GetRetrievalResult(&request) == 1 && delivery.records == kHits;
}

bool FetchRecords(Scenario& scenario) { return FetchAll(scenario, scenario.stored, &scenario); }

// The stored result and the one that the cache held read back whole: report, count and records.
bool ResultsIntact(Scenario& scenario) {
  const auto intact = [&](uint16_t number) {
    tagYKS_RETResultLock lock{User(scenario), number, 0, 0};
    const host::Report report(YKF_GetRetrievalReport(User(scenario), number));
    return report && report->hits == kHits && YKF_LockupRetrievalResult(&lock) == int32_t(kHits) &&
           FetchAll(scenario, number, nullptr);
  };
  return intact(scenario.stored) && (scenario.held == 0 || intact(scenario.held));
}

bool Retrace(Scenario& scenario) {
  if (scenario.points.empty()) return false;
  std::vector<tagYKU_HitPoint> points;
  {
    const faults::Unarmed unarmed;
    points = scenario.points;
  }
  tagYKS_RETRetrace request{};
  request.charset = Y_CHARSET_UTF8;
  request.text = scenario.traced_text.c_str();
  request.length = int32_t(scenario.traced_text.size());
  request.trace = YKS_TRACE_BYTES;
  request.point_count = int32_t(points.size());
  return YKF_RetraceRetrievalHit(&request, points.data()) > 0;
}

bool FetchDirect(Scenario& scenario) {
  const uint32_t ids[] = {1, 2, 3};
  Delivery delivery{nullptr};
  tagYKS_RETDirect request{};
  request.user_name = scenario.server->user_name().c_str();
  std::strcpy(request.database, "news");
  request.id_count = 3;
  request.ids = ids;
  request.callback = TakeRecord;
  request.argument = &delivery;
  return YKF_RetrieveDBDirect(&request) == 1 && delivery.records == 3;
}

// The user "eve" keeps one result: her second search evicts the first, which is then run again.
bool SearchAndResume(Scenario& scenario) {
  tagYKS_RetrieveDBRec request = SearchRequest(scenario);
  request.user = scenario.eve;
  request.user_name = "eve";
  request.limit_records = 1;
  request.record_limit = 2;
  request.history_mode = -1;
  bool resumed = false;
  if (const host::Report first{YKF_RetrieveDBRecords(&request, nullptr)}) {
    request.limit_records = request.record_limit = 0;
    request.history_mode = 0;
    const host::Report second(YKF_RetrieveDBRecords(&request, nullptr));
    resumed = second && YKF_ResumeRetrievalHist(scenario.eve, first->result, 0, nullptr) != 0;
  }
  const faults::Unarmed unarmed;
  const ErrorKept kept;
  YKF_RemoveRetrievalHist(scenario.eve, 0);
  return resumed;
}

bool SearchAndRemove(Scenario& scenario) {
  tagYKS_RetrieveDBRec request = SearchRequest(scenario);
  const host::Report report(YKF_RetrieveDBRecords(&request, nullptr));
  if (!report || report->result == 0) return false;
  if (YKF_RemoveRetrievalHist(User(scenario), report->result) == 1) return true;
  Note(scenario, report->result);  // still there, for the cleaning up
  return false;
}

bool IdleCache(Scenario&) {
  YKF_IdleRetrievalCache();
  return true;
}

struct Step {
  const char* name;
  bool (*run)(Scenario&);
  // Each run of a step that starts the cache takes its memory afresh, so fewer of its calls fail.
  long most_faults = kMostFaultsPerStep;
  // After each sound run, the cache that it started is given a result to hold.
  bool starts_cache = false;
};

constexpr Step kSteps[] = {
    {"initialise", Initialise},
    {"set the directory", SetDirectory},
    {"start the cache", StartCache, kMostFaultsPerCacheStart, true},
    {"load the cache", LoadCache},
    {"search", SearchRecords},
    {"search words", SearchWords},
    {"read the report", ReadReport},
    {"check", CheckResult},
    {"lock", LockResult},
    {"sort", SortResult},
    {"read the sort keys", ReadSortKeys},
    {"classify", Classify},
    {"fetch", FetchRecords},
    {"retrace", Retrace},
    {"fetch directly", FetchDirect},
    {"search and resume", SearchAndResume},
    {"search and remove", SearchAndRemove},
    {"idle", IdleCache},
};

// Makes the result that the steps read.
void StoreResult(Scenario& scenario) {
  tagYKS_RetrieveDBRec request = SearchRequest(scenario);
  scenario.stored = Keep(scenario, YKF_RetrieveDBRecords(&request, nullptr), kHits);
  scenario.made.clear();
}

// Removes the results that a run of a step made, newest first, as the export hands them back.
void RemoveMade(Scenario& scenario) {
  std::sort(scenario.made.begin(), scenario.made.end());
  for (auto number = scenario.made.rbegin(); number != scenario.made.rend(); ++number) {
    YKF_RemoveRetrievalHist(User(scenario), *number);
  }
  scenario.made.clear();
}

// The files under the home that belong to no listed result: the ones that the engine keeps for
// itself and any temporary files. A result's files are named by its number, and "HEAD" lists them.
std::set<std::string> FilesOf(const Scenario& scenario) {
  const fs::path home = scenario.server->home().path();
  std::set<std::string> files;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(home, error)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    const size_t digits = name.find_first_not_of("0123456789");
    if (digits != 0 && digits != std::string::npos && name[digits] == '.') {
      const unsigned long number = std::stoul(name.substr(0, digits));
      if (number <= UINT16_MAX &&
          YKF_CheckRetrievalHist(User(scenario), static_cast<uint16_t>(number)) == number) {
        continue;
      }
    }
    files.insert(entry.path().lexically_relative(home).string());
  }
  return files;
}

struct Outcome {
  bool succeeded = false;
  bool threw = false;
  int32_t error = 0;
  faults::SeamCounts counts;
};

Outcome RunStep(Scenario& scenario, const Step& step, long failing_allocation,
                long failing_file_call) {
  Outcome outcome;
  Y_ClearError();
  faults::Arm(failing_allocation, failing_file_call);
  try {
    outcome.succeeded = step.run(scenario);
  } catch (...) {
    outcome.threw = true;
  }
  outcome.counts = faults::Disarm();
  outcome.error = Y_GetLastError();
  RemoveMade(scenario);
  return outcome;
}

struct Figures {
  long faults = 0;
  long failed_with_code = 0;
};

Outcome RunFaulty(Scenario& scenario, const Step& step, bool files_fail, long call) {
  return files_fail ? RunStep(scenario, step, faults::kNever, call)
                    : RunStep(scenario, step, call, faults::kNever);
}

int FailureCount() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// Fails each call of one step in turn, once for allocations and once for file calls.
void SweepStep(Scenario& scenario, const Step& step, Figures& figures) {
  const int failures = FailureCount();
  const Outcome clean = RunStep(scenario, step, faults::kNever, faults::kNever);
  if (step.starts_cache) HoldResult(scenario);
  ASSERT_TRUE(clean.succeeded) << step.name << " fails without a fault, error " << clean.error;
  const std::set<std::string> files = FilesOf(scenario);
  for (const bool files_fail : {false, true}) {
    size_t live = faults::LiveBlocks();
    const long calls = files_fail ? clean.counts.file_calls : clean.counts.allocations;
    const long stride = std::max(1L, calls / step.most_faults);
    const long first_calls = std::min(kFirstCallsAlwaysFailed, step.most_faults);
    for (long call = 0; call < calls; call += call < first_calls ? 1 : stride) {
      const std::string what = std::string(step.name) +
                               (files_fail ? ", file call " : ", allocation ") +
                               std::to_string(call) + " of " + std::to_string(calls) +
                               (scenario.cache ? ", cache on" : ", cache off");
      const Outcome faulty = RunFaulty(scenario, step, files_fail, call);
      ++figures.faults;
      const bool result_intact = ResultsIntact(scenario);
      const int32_t read_error = Y_GetLastError();
      const Outcome again = RunStep(scenario, step, faults::kNever, faults::kNever);
      if (step.starts_cache) HoldResult(scenario);
      const std::set<std::string> files_now = FilesOf(scenario);
      const bool files_kept = files_now == files;
      // Counted before any failure is recorded, since the record takes memory too. A failure may
      // leave something made for good the first time (a cache entry); a leak grows every time, so
      // growth is measured again over the same fault.
      size_t grown = 0;
      if (faults::LiveBlocks() > live) {
        const size_t first_live = faults::LiveBlocks();
        RunFaulty(scenario, step, files_fail, call);
        RunStep(scenario, step, faults::kNever, faults::kNever);
        live = faults::LiveBlocks();
        grown = live > first_live ? live - first_live : 0;
      }
      if (!faulty.succeeded && faulty.error != 0) ++figures.failed_with_code;
      EXPECT_FALSE(faulty.threw) << what << ": an exception left the export";
      EXPECT_TRUE(faulty.succeeded || faulty.error != 0) << what << ": failed without a code";
      EXPECT_TRUE(result_intact) << what << ": a stored result is damaged, error " << read_error;
      EXPECT_TRUE(again.succeeded) << what << ": the next request fails, error " << again.error;
      EXPECT_TRUE(files_kept) << what << ": files left behind or lost, failing "
                              << faulty.counts.failed_call << ": "
                              << ::testing::PrintToString(files_now);
      EXPECT_EQ(grown, 0u) << what << ": memory leaked, " << grown << " blocks each time, failing "
                           << faulty.counts.failed_call;
      // Only the first fault of a step is reported; the next step starts on a sound engine.
      if (FailureCount() > failures) return;
    }
  }
}

class EveryFailure : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() { faults::InstallSeams(); }
};

TEST_P(EveryFailure, FailsWithACodeAndLeavesAllAsItWas) {
  TestServer server(faults::NewsCatalog());
  Scenario scenario{&server, GetParam()};
  tagYKS_UserDict eve{};
  ASSERT_TRUE(YKF_GetUserDict(0, "eve", &eve));
  scenario.eve = eve.id;
  // The directory is the process's: an earlier test may have set it to its own home.
  ASSERT_TRUE(YKF_SetRetievalTempDir(server.home().path().string().c_str()));
  // Made before the cache starts, the user's history is on disk.
  StoreResult(scenario);
  ASSERT_NE(scenario.stored, 0);
  ASSERT_TRUE(StartCache(scenario)) << "error " << Y_GetLastError();
  HoldResult(scenario);
  Figures figures;
  for (const Step& step : kSteps) {
    SweepStep(scenario, step, figures);
  }
  std::printf("%ld faults injected, %ld of them failed a step with a code\n", figures.faults,
              figures.failed_with_code);
  YKF_ShutRetrievalCache();
}

INSTANTIATE_TEST_SUITE_P(Cache, EveryFailure, ::testing::Values(false, true),
                         [](const auto& param_info) { return param_info.param ? "On" : "Off"; });

}  // namespace
