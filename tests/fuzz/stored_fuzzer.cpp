// Stored files of a history with any content: one result is stored with all its kinds of file,
// then one of them ("HEAD", "%u.LIST", "%u.STEP", a section, "%u.DESC", a sort vector) is
// replaced by the input and every export that reads a stored result is asked about it.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "fuzz/fuzz_home.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kQuery = "apple OR car OR pear OR taxi OR 苹果 OR last";

fs::path HistoryDirectory() {
  char directory[Y_PATH_SIZE] = {};
  YKF_GetRetievalHistDir(directory, fuzz::Server().user_id(), 1);
  return fs::path(directory);
}

// The files of the history, in name order, so that a byte of the input picks the same one each run.
std::vector<fs::path> HistoryFiles(const fs::path& directory) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(directory, error)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A sorted result with its sort vector, or an incremental one, which keeps its request.
uint16_t StoreResult(bool incremental) {
  tagYKS_RetrieveDBRec request = fuzz::SearchRequest(kQuery);
  if (incremental) {
    request.limit_records = 1;
    request.record_limit = 2;
  } else {
    request.sort = "-day, RELEVANCE";
    request.vector = 1;
  }
  request.history_mode = -1;
  host::Report report(YKF_RetrieveDBRecords(&request, nullptr));
  return report ? report->result : 0;
}

void ReadBack(uint16_t result) {
  const uint32_t user = fuzz::Server().user_id();
  host::Report report(YKF_GetRetrievalReport(user, result));
  YKF_CheckRetrievalHist(user, result);
  const uint32_t count = fuzz::CountOf(result);
  tagYKS_RETResultGet fetch{};
  fetch.trace = YKS_TRACE_BYTES;
  fetch.length = 60;
  fuzz::Fetch(fetch, result, 1, int32_t(std::min<uint32_t>(count + 2, 12)));
  tagYKS_RETSortGet get{user,   result, 1, 5, 0, [](void*, const tagYKS_RETSortPage*) { return 1; },
                        nullptr};
  YKF_GetRetrievalSort(&get);
  host::Report again(YKF_RetrieveDBRecords(
      [&] {
        static std::string query;
        query = "@" + std::to_string(result) + " AND red";
        static tagYKS_RetrieveDBRec request;
        request = fuzz::SearchRequest(query.c_str());
        return &request;
      }(),
      nullptr));
  tagYKS_SortDBRec sort{};
  sort.user = user;
  sort.result = result;
  sort.sort = "title";
  sort.vector = 1;
  YKF_SortRetrievalResult(&sort, nullptr);
  tagYKS_ClassDBRec classify{};
  classify.user = user;
  classify.result = result;
  std::strcpy(classify.column, "tags");
  classify.max_classes = 100;
  host::Report classes(YKF_ClassRetrievalResult(&classify, nullptr));
  YKF_ResumeRetrievalHist(user, result, 0, nullptr);
}

void WriteSeeds(const fs::path& folder, uint8_t kind, const std::vector<fs::path>& files) {
  for (size_t at = 0; at < files.size(); ++at) {
    std::ifstream in(files[at], std::ios::binary);
    std::ofstream out(folder / (std::to_string(kind + at) + "-" + files[at].filename().string()),
                      std::ios::binary);
    out.put(char(kind + at)) << in.rdbuf();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader input{{data, size}};
  const uint32_t user = fuzz::Server().user_id();
  YKF_RemoveRetrievalHist(user, 0);
  fs::remove_all(HistoryDirectory());
  const uint8_t choice = input.Byte();
  const uint16_t result = StoreResult((choice & 0x80) != 0);
  if (result == 0) __builtin_trap();
  const fs::path directory = HistoryDirectory();
  const std::vector<fs::path> files = HistoryFiles(directory);
  if (files.empty()) __builtin_trap();
  const fs::path& victim = files[(choice & 0x7F) % files.size()];
  // With KVO_FUZZ_SEEDS set to a folder, the files as they were stored become seeds there.
  if (const char* seeds = std::getenv("KVO_FUZZ_SEEDS")) WriteSeeds(seeds, choice & 0x80, files);
  {
    std::ofstream file(victim, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(input.rest.data()),
               std::streamsize(input.rest.size()));
  }
  ReadBack(result);
  return 0;
}
