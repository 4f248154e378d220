// A process killed at any write of the history keeps every result that it had reported.
//
// Each step of a script is run once in full, and then again from the same home with the program
// killing itself before its first change of a file, its second, and so on until it lives. After
// each kill the program is started again on what the kill left, and every result reads back as it
// was before the step or as the step left it, and no file is left of a result that is not listed.
// By default a sample of the writes is tried; with KVO_KILL_EVERY_WRITE set, every one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>

#include "kill/program.h"
#include "support/test_home.h"
#include "support/test_records.h"

namespace {

using namespace kill_test;
namespace fs = std::filesystem;

constexpr int kKept = 3;
constexpr int kVirtualKept = 10;
constexpr int kNoSuchResult = 18518;
constexpr int kRecords = 12;
constexpr size_t kHeadSize = 72;

// A database of colours whose `n` runs against the id, and whose `kind` is one of three.
Json Catalog() {
  Json records = Json::array();
  for (int i = 1; i <= kRecords; ++i) {
    records.push_back({{"body", ColourWords(i)},
                       {"n", kRecords + 1 - i},
                       {"kind", std::string(1, "xyz"[i % 3])}});
  }
  return {{"users", {{{"name", "ann"}, {"history", kKept}, {"virtual_history", kVirtualKept}}}},
          {"databases",
           {{{"name", "d1"},
             {"owner", "ann"},
             {"default_column", "body"},
             {"columns",
              {{{"name", "body"}, {"type", "text"}},
               {{"name", "n"}, {"type", "int32"}},
               {{"name", "kind"}, {"type", "string"}}}},
             {"records", records}}}}};
}

struct Step {
  const char* kind;  // for the figures
  Json request;
  int of_step = -1;  // the step whose result this one works on
};

Json Search(const std::string& query, const Json& extra = Json::object()) {
  Json request = {{"op", "search"}, {"databases", {"d1"}}, {"query", query}};
  request.update(extra);
  return request;
}

Json Sort(const std::string& keys, bool has_vector) {
  return {{"op", "sort"}, {"sort", keys}, {"vector", has_vector}};
}

// With at most three results kept, the searches evict the oldest.
const std::vector<Step> kScript = {
    {"search", Search("red")},
    {"search", Search("blue")},
    {"sort", Sort("-n", false), 0},
    {"search", Search("green", {{"history_mode", -1}})},
    {"sort", Sort("+kind,-n", true), 1},
    {"classify", {{"op", "classify"}, {"column", "kind"}, {"values", {"x", "y"}}}, 0},
    {"re-run", {{"op", "resume"}}, 3},
    {"remove", {{"op", "remove"}}, 6},
    {"search", Search("red OR blue")},
    {"search", Search("red OR green", {{"sort", "+n"}, {"vector", true}})},
    {"sort", Sort("-n", true), 9},
    {"sort", Sort("+kind", false), 8},
    {"search", Search("blue AND green")},
    // Evaluated and sorted as far as it is read, which writes its sections and its vector again.
    {"search",
     Search("red OR blue",
            {{"limit_records", 1}, {"record_limit", 3}, {"sort", "+n"}, {"vector", true}})},
    {"extend", {{"op", "fetch"}, {"first", 4}, {"count", 6}}, 13},
    {"sort", Sort("-n", true), 13},
    {"extend", {{"op", "fetch"}, {"first", 1}, {"count", 12}}, 13},
};

// Every result reported so far, and a reply's result number when it has one.
using Numbers = std::set<int>;

void NoteResult(const Json& reply, Numbers& numbers) {
  if (reply.contains("result")) numbers.insert(reply["result"].get<int>());
}

Json Resolve(const Step& step, const std::vector<Json>& replies) {
  Json request = step.request;
  request["user"] = "ann";
  if (step.of_step >= 0) request["result"] = replies.at(step.of_step).at("result");
  return request;
}

// What is read of each result: its report, its records in order and its sort keys. A request that
// fails is its code; the time taken is left out.
std::vector<Json> ReadRequests(const Numbers& numbers) {
  std::vector<Json> requests;
  for (const int number : numbers) {
    requests.push_back({{"op", "report"}, {"user", "ann"}, {"result", number}});
    requests.push_back(
        {{"op", "fetch"}, {"user", "ann"}, {"result", number}, {"first", 1}, {"count", 100}});
    requests.push_back(
        {{"op", "sort_keys"}, {"user", "ann"}, {"result", number}, {"first", 1}, {"count", 100}});
  }
  return requests;
}

Json Reading(Json reply) {
  if (reply.value("ok", false) != true) return reply["error"]["code"];
  reply.erase("micros");
  return reply;
}

Json StateOf(const std::vector<Json>& replies, const Numbers& numbers) {
  Json state = Json::object();
  size_t at = 0;
  for (const int number : numbers) {
    Json& result = state[std::to_string(number)];
    for (const char* part : {"report", "records", "keys"}) {
      result[part] = at < replies.size() ? Reading(replies[at]) : Json("no reply");
      ++at;
    }
  }
  return state;
}

// The files of a history that belong to no result listed: a file of a result is named by its
// number, and the list and the virtual results' requests are kept apart.
std::vector<std::string> FilesOfNoResult(const fs::path& history, const Numbers& listed) {
  static const std::regex of_result("([0-9]+)\\..*");
  std::vector<std::string> names;
  for (const auto& file : fs::recursive_directory_iterator(history)) {
    const std::string name = fs::relative(file.path(), history).generic_string();
    std::smatch match;
    const bool is_listed =
        std::regex_match(name, match, of_result) && listed.contains(std::stoi(match[1].str()));
    if (!is_listed && name != "HEAD" && !name.starts_with("VIRT")) names.push_back(name);
  }
  return names;
}

// A temporary file is named after its process, which no later one takes.
bool IsTemporary(const std::string& name) {
  static const std::regex temporary("JXR[0-9A-F]+_[0-9A-F]+\\.TMP");
  return std::regex_match(name, temporary);
}

struct Figures {
  int steps = 0;
  int kills = 0;
  int reported_before_kill = 0;
  long long most_writes = 0;  // of one step, when every write is tried
};

bool TriesEveryWrite() { return std::getenv("KVO_KILL_EVERY_WRITE") != nullptr; }

// The sample: the first writes of each step, then every fifth, shifted from step to step.
bool IsTried(long long write, size_t step) {
  constexpr long long kFirst = 3;
  constexpr long long kStride = 5;
  return TriesEveryWrite() || write <= kFirst ||
         (write + static_cast<long long>(step)) % kStride == 0;
}

class Kill : public testing::Test {
 protected:
  Kill() {
    home_.Load(Catalog());
    root_ = home_.path().parent_path();
    before_ = root_ / "before";
    work_ = root_ / "work";
    CopyFolder(home_.path(), before_);
  }

  // Runs the step in full from the home as the earlier steps left it, and learns what it reports.
  void RunInFull(size_t index) {
    request_ = Resolve(kScript[index], replies_);
    CopyFolder(before_, work_);
    const Ending run = RunBatch(work_, root_, {request_});
    ASSERT_EQ(run.replies.size(), 1u) << run.errors;
    ASSERT_EQ(run.replies[0]["ok"], true) << request_.dump() << ": " << run.replies[0].dump();
    replies_.push_back(run.replies[0]);
    NoteResult(run.replies[0], numbers_);

    CopyFolder(work_, root_ / "after");
    const Ending read = RunBatch(work_, root_, ReadRequests(numbers_));
    after_ = StateOf(read.replies, numbers_);

    CopyFolder(before_, work_);
    old_ = StateOf(RunBatch(work_, root_, ReadRequests(numbers_)).replies, numbers_);
  }

  // Runs the step once more, killed before its write `write`. Answers whether it was.
  bool RunKilled(size_t index, long long write) {
    CopyFolder(before_, work_);
    const Ending killed = RunBatch(work_, root_, {request_}, write);
    if (!killed.was_killed) return false;
    const bool is_reported = !killed.replies.empty();
    ++figures_[kScript[index].kind].kills;
    if (is_reported) ++figures_[kScript[index].kind].reported_before_kill;
    const std::string where = "step " + std::to_string(index) + " (" + kScript[index].kind +
                              "), killed at write " + std::to_string(write) + ": " + killed.errors;
    CheckRestart(index, is_reported, where);
    return true;
  }

  // The program started again on what the kill left reads every result back whole, as the step
  // found it or as it left it, then runs the step again and enough new searches to evict every
  // earlier result, which leaves no file of them.
  void CheckRestart(size_t index, bool is_reported, const std::string& where) {
    std::vector<Json> requests = ReadRequests(numbers_);
    const size_t again_at = requests.size();
    requests.push_back(request_);
    for (int i = 0; i <= kKept; ++i) {
      requests.push_back(Resolve({"search", Search("red AND blue OR green")}, replies_));
    }
    requests.push_back({{"op", "history_dir"}, {"user", "ann"}});
    const Ending restart = RunBatch(work_, root_, requests);
    ASSERT_EQ(restart.replies.size(), requests.size()) << where << restart.errors;

    const Json state = StateOf(restart.replies, numbers_);
    for (const auto& [number, result] : state.items()) {
      if (is_reported) {
        EXPECT_EQ(result, after_[number]) << where << "result " << number;
      } else {
        // A number that was handed back has lost its result once a new one takes the number.
        const bool may_be_gone = handed_back_.contains(std::stoi(number));
        EXPECT_TRUE(result == old_[number] || result == after_[number] ||
                    (may_be_gone && result == Gone()))
            << where << "result " << number << " reads " << result.dump() << "\nbefore "
            << old_[number].dump() << "\nafter " << after_[number].dump();
      }
    }

    const Json& again = restart.replies[again_at];
    const bool may_be_gone = std::string(kScript[index].kind) == "remove";
    EXPECT_TRUE(again["ok"] == true || (may_be_gone && Reading(again) == kNoSuchResult))
        << where << "again: " << again.dump();
    Numbers listed;
    for (size_t at = again_at + 2; at < requests.size() - 1; ++at) {
      ASSERT_EQ(restart.replies[at]["ok"], true) << where << "next: " << restart.replies[at].dump();
      NoteResult(restart.replies[at], listed);
    }

    const fs::path history = restart.replies.back()["path"].get<std::string>();
    EXPECT_GE(fs::file_size(history / "HEAD"), kHeadSize) << where;
    // What a kill leaves of a result that it evicted, or of a temporary file, is gone once the
    // next process has opened the history.
    for (const std::string& name : FilesOfNoResult(history, listed)) {
      ADD_FAILURE() << where << (IsTemporary(name) ? "temporary file " : "file of no result ")
                    << name << " left";
    }
  }

  static Json Gone() {
    return {{"report", kNoSuchResult}, {"records", kNoSuchResult}, {"keys", kNoSuchResult}};
  }

  // A removed result keeps its number until the next search takes it.
  void NoteHandedBack(size_t index) {
    if (std::string(kScript[index].kind) == "remove") {
      handed_back_.insert(request_["result"].get<int>());
    } else if (replies_.back().contains("result")) {
      handed_back_.erase(replies_.back()["result"].get<int>());
    }
  }

  static int FailureParts() {
    return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
  }

  void NextStep() { CopyFolder(root_ / "after", before_); }

  TestHome home_;
  fs::path root_;
  fs::path before_;
  fs::path work_;
  std::vector<Json> replies_;
  Numbers numbers_;
  Numbers handed_back_;
  Json request_;
  Json old_;
  Json after_;
  std::map<std::string, Figures> figures_;
};

TEST_F(Kill, AKillAtAnyWriteLosesNoReportedResult) {
  for (size_t index = 0; index < kScript.size(); ++index) {
    ASSERT_NO_FATAL_FAILURE(RunInFull(index));
    Figures& figures = figures_[kScript[index].kind];
    ++figures.steps;
    // One kill that shows a fault is enough for a step.
    const int parts_before = FailureParts();
    long long write = 1;
    while ((!IsTried(write, index) || RunKilled(index, write)) && FailureParts() == parts_before) {
      ++write;
    }
    if (TriesEveryWrite()) figures.most_writes = std::max(figures.most_writes, write - 1);
    NoteHandedBack(index);
    NextStep();
  }
  for (const auto& [kind, figures] : figures_) {
    std::printf("%-9s %d steps, %d kills (%d after the reply), most writes of a step %lld\n",
                kind.c_str(), figures.steps, figures.kills, figures.reported_before_kill,
                figures.most_writes);
  }
}

}  // namespace
