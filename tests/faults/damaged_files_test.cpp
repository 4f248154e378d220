// Each kind of history file, cut short or with bytes changed, read through every export that reads
// a stored result: each answers with an error or with something harmless, and never crashes, loops
// or asks for a huge block of memory. The next request on a fresh history then succeeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "faults/news_catalog.h"
#include "faults/seams.h"
#include "support/file_content.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kQuery = "apple OR car OR pear OR taxi OR 苹果 OR last";
constexpr uint32_t kSeed = 20240611;
constexpr int kCutsPerFile = 12;
constexpr int kFlipsPerFile = 40;
constexpr auto kLongestCase = std::chrono::seconds(20);

// Aborts the program, naming the case, when a case takes far too long: an endless loop.
class Watchdog {
 public:
  Watchdog() : thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void Start(std::string name) {
    const std::lock_guard lock(mutex_);
    name_ = std::move(name);
    deadline_ = std::chrono::steady_clock::now() + kLongestCase;
  }

 private:
  void Watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      wake_.wait_for(lock, std::chrono::seconds(1));
      if (!name_.empty() && std::chrono::steady_clock::now() > deadline_) {
        std::fprintf(stderr, "no answer within %llds: %s\n",
                     static_cast<long long>(kLongestCase.count()), name_.c_str());
        std::abort();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::string name_;
  std::chrono::steady_clock::time_point deadline_;
  std::thread thread_;
};

struct Damage {
  std::string file;  // the name of the file in the history, such as "1.STEP"
  bool incremental;  // of which result: a sorted one with its vector, or an incremental one
  std::string bytes;
  std::string name;  // for the failure message
};

class DamagedFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { faults::InstallSeams(); }

  fs::path HistoryDirectory() const {
    char directory[Y_PATH_SIZE] = {};
    YKF_GetRetievalHistDir(directory, server_.user_id(), 1);
    return fs::path(directory);
  }

  void FreshHistory() const {
    server_.Call({{"op", "remove"}, {"result", 0}});
    fs::remove_all(HistoryDirectory());
  }

  // Stores the result and answers its number.
  int StoreResult(bool incremental) const {
    Json request = {{"query", kQuery}, {"history_mode", -1}};
    if (incremental) {
      request.update({{"limit_records", 1}, {"record_limit", 2}});
    } else {
      request.update({{"sort", "-day, RELEVANCE"}, {"vector", 1}});
    }
    const Json reply = server_.Search(kQuery, request);
    EXPECT_TRUE(reply.at("ok").get<bool>()) << reply.dump();
    return reply.value("result", 0);
  }

  // The files of each kind of result, as they are stored, by name.
  std::map<std::string, std::string> StoredFiles(bool incremental) const {
    FreshHistory();
    StoreResult(incremental);
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(HistoryDirectory())) {
      files[entry.path().filename().string()] = FileContent(entry.path());
    }
    return files;
  }

  // Every export that reads the stored result; the replies must be errors or deliver real records.
  void ReadBack(int result, const std::string& name) const {
    const Json requests[] = {
        {{"op", "report"}, {"result", result}},
        {{"op", "check"}, {"result", result}},
        {{"op", "lock"}, {"result", result}},
        {{"op", "fetch"},
         {"result", result},
         {"first", 1},
         {"count", 10},
         {"trace", 4},
         {"length", 60}},
        {{"op", "sort_keys"}, {"result", result}, {"first", 1}, {"count", 5}},
        {{"op", "search"},
         {"databases", {"news"}},
         {"query", "@" + std::to_string(result) + " AND red"}},
        {{"op", "sort"}, {"result", result}, {"sort", "title"}, {"vector", 1}},
        {{"op", "classify"}, {"result", result}, {"column", "tags"}},
        {{"op", "resume"}, {"result", result}},
        {{"op", "remove"}, {"result", result}},
    };
    for (const Json& request : requests) {
      const Json reply = server_.Call(request);
      const std::string what = name + ", " + request.dump() + " -> " + reply.dump();
      if (!reply.at("ok").get<bool>()) {
        EXPECT_NE(ErrorOf(reply), 0) << what;
        continue;
      }
      // A changed count is only reported, never trusted: what is delivered must be real records.
      for (const Json& record : reply.value("records", Json::array())) {
        EXPECT_TRUE(record.value("missing", false) ||
                    record.value("id", 0u) <= faults::kNewsRecords)
            << what;
      }
    }
  }

  // The cases: each stored file cut at seeded points and with seeded bytes changed.
  std::vector<Damage> Damages() const {
    std::vector<Damage> damages;
    std::mt19937 random(kSeed);
    for (const bool incremental : {false, true}) {
      for (const auto& [file, bytes] : StoredFiles(incremental)) {
        const std::string kind = std::string(incremental ? "incremental " : "sorted ") + file;
        std::vector<size_t> cuts = {0, 1, bytes.size() / 2, bytes.size() - 1};
        while (cuts.size() < kCutsPerFile) cuts.push_back(random() % (bytes.size() + 1));
        for (const size_t cut : cuts) {
          if (cut > bytes.size()) continue;
          damages.push_back(
              {file, incremental, bytes.substr(0, cut), kind + " cut to " + std::to_string(cut)});
        }
        for (int flip = 0; flip < kFlipsPerFile && !bytes.empty(); ++flip) {
          std::string changed = bytes;
          const size_t at = random() % changed.size();
          // Half of the changes make a large number, the rest a random byte.
          changed[at] = char(flip % 2 ? 0xFF : random());
          damages.push_back({file, incremental, changed,
                             kind + " byte " + std::to_string(at) + " = " +
                                 std::to_string(uint8_t(changed[at]))});
        }
      }
    }
    return damages;
  }

  // Stores the result, puts the damaged file in place and reads it back through every export.
  void Replay(const Damage& damage) const {
    FreshHistory();
    const int result = StoreResult(damage.incremental);
    ASSERT_NE(result, 0) << damage.name;
    std::ofstream(HistoryDirectory() / damage.file, std::ios::binary | std::ios::trunc)
        << damage.bytes;
    faults::Arm(faults::kNever, faults::kNever);
    ReadBack(result, damage.name);
    const faults::SeamCounts seen = faults::Disarm();
    EXPECT_LE(seen.largest_asked, faults::kHugeBytes) << damage.name;
  }

  TestServer server_{faults::NewsCatalog()};
};

std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (size_t at = 0; at + 1 < hex.size(); at += 2) {
    bytes += char(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16));
  }
  return bytes;
}

// Damage that fuzzing found, as the file held it.
struct FoundDamage {
  const char* name;
  const char* file;
  bool incremental;
  const char* hex;
};

constexpr FoundDamage kFound[] = {
    // The request was run again with a null query.
    {"stored request without its query", "1.DESC", true,
     "00000000c804000002020000000000000100ffff010001000000000003ff3f00000000000000000100000003"
     "000000800100000000000d00000004000100000001000000890100ffff010001000000000003ff3f00000000"
     "0001000000890100ffff0100110000000000002c000400000004000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000636363630000000000000000000000000000000000000000000000000000000000"
     "00000000000000000000000000000000000000000000000000000000000000000003ff3f0000000000000000"
     "017b0000000000000300000080010000000000000d000000040001000100000003001600"},
};

TEST_F(DamagedFiles, GiveAnErrorOrAHarmlessAnswer) {
  const std::vector<Damage> damages = Damages();
  ASSERT_GT(damages.size(), 300u);
  Watchdog watchdog;
  const IdList expected = server_.Ids(kQuery);
  for (const Damage& damage : damages) {
    watchdog.Start(damage.name);
    Replay(damage);
    FreshHistory();
    EXPECT_EQ(server_.Ids(kQuery), expected) << "after " << damage.name;
  }
}

TEST_F(DamagedFiles, FoundByFuzzing) {
  for (const FoundDamage& found : kFound) {
    Replay({found.file, found.incremental, FromHex(found.hex), found.name});
  }
}

}  // namespace
