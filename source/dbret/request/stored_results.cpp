#include "request/stored_results.h"

#include <algorithm>

#include "history/rethistkit.h"
#include "history/stored_request.h"
#include "order/order.h"
#include "request/list_texts.h"
#include "request/records.h"

namespace kvo {
namespace {

constexpr int32_t kBadClassRequestMark = 5003;
constexpr int32_t kBadSortRequestMark = 5004;
constexpr int32_t kBadLockRequestMark = 5005;

bool IsResultNumber(uint32_t number) {
  return static_cast<ResultNumber>(number) != kNoResult || Fail(ErrorCode::kNoSuchResult);
}

// Gives work that is no search the server's time limit and its share of the sort memory.
bool StartUnderServerLimits(uint32_t threads, Watch& watch) {
  tagYKS_ConfigInfo config;
  if (!YKF_GetConfigInfo(&config)) return false;
  watch.time_limit = config.time_limit;
  SortMemoryBudgetSet(0, threads);
  return true;
}

}  // namespace

Report ResultReportGet(uint32_t user, ResultNumber number) {
  return IsResultNumber(number) ? HistReportLoad(user, number) : nullptr;
}

int32_t ResultCountGet(tagYKS_RETResultLock* lock) {
  if (lock == nullptr) {
    FailAtMark(ErrorCode::kBadArgument, kBadLockRequestMark);
    return -1;
  }
  if (!IsResultNumber(lock->result)) return -1;
  if (!lock->keep_count) lock->count = 0;
  const HistHandlePtr history = HistHandleOpen(lock->user, lock->result);
  if (!history) return -1;
  const uint32_t count = lock->count != 0 ? lock->count : history->entry.delivered_count;
  return static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX));
}

ResultNumber ResultCheck(uint32_t user, ResultNumber number) {
  if (!IsResultNumber(number)) return kNoResult;
  if (HistHandleOpen(user, number)) return number;
  const SavedError not_stored = SaveLastError();
  const ResultNumber latest = HistVirtCheck(user, number);
  if (latest != kNoResult && HistHandleOpen(user, latest)) return latest;
  Fail(not_stored);
  return kNoResult;
}

ResultNumber ResultResume(uint32_t user, ResultNumber number, uint32_t threads,
                          tagHYTGROUP* group) {
  if (!IsResultNumber(number)) return kNoResult;
  ResultNumber latest = number;
  const std::unique_ptr<StoredRequest> stored = HistVirtResume(user, number, latest);
  if (!stored) return kNoResult;

  Watch watch;
  stored->request.user = user;
  stored->request.threads = threads;
  const Report report = RetrieveDBRecordsWork(stored->request, group, latest);
  if (!report) return kNoResult;
  if (!stored->classification) return report->result;

  tagYKS_ClassDBRec& classification = *stored->classification;
  classification.user = user;
  classification.result = report->result;
  classification.threads = threads;
  if (StartUnderServerLimits(threads, watch) && ClassResultRun(classification, group, watch)) {
    return report->result;
  }
  // A rerun that answers 0 leaves no new result behind.
  HistResultDiscard(user, report->result);
  return kNoResult;
}

int32_t ResultSort(tagYKS_SortDBRec* request, tagHYTGROUP* group) {
  if (request == nullptr) {
    FailAtMark(ErrorCode::kBadArgument, kBadSortRequestMark);
    return -1;
  }
  Watch watch;
  if (!IsResultNumber(request->result) || !StartUnderServerLimits(request->threads, watch)) {
    return -1;
  }
  const std::string keys = NormalSortKeys(request->sort);
  tagYKS_SortDBRec sort = *request;
  sort.sort = NullIfEmpty(keys);
  SortHandOff hand_off{.watch = watch};
  const int outcome = SortResultSetThreaded(sort, hand_off, group);
  request->key_count = sort.key_count;
  request->uses_relevance = sort.uses_relevance;
  return outcome < 1 ? outcome : static_cast<int32_t>(hand_off.ordered_count);
}

Report ResultClassify(const tagYKS_ClassDBRec* request, tagHYTGROUP* group) {
  if (request == nullptr || FieldText(request->column).empty()) {
    FailAtMark(ErrorCode::kBadArgument, kBadClassRequestMark);
    return nullptr;
  }
  Watch watch;
  if (!IsResultNumber(request->result) || !StartUnderServerLimits(request->threads, watch)) {
    return nullptr;
  }
  const std::string keys = NormalSortKeys(request->sort);
  const std::string lines = NormalLines(request->specification, request->charset);
  tagYKS_ClassDBRec classification = *request;
  classification.sort = NullIfEmpty(keys);
  classification.specification = NullIfEmpty(lines);
  return ClassResultRun(classification, group, watch);
}

}  // namespace kvo
