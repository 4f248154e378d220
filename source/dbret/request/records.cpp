#include "request/records.h"

#include <algorithm>

#include "cache/cache.h"
#include "cache/cache_running.h"
#include "cache/retcachefskit.h"
#include "history/stored_request.h"
#include "order/order.h"
#include "request/context.h"
#include "request/list_texts.h"
#include "request/sources.h"

namespace kvo {
namespace {

constexpr std::string_view kDebugPrefix = "$$QZWPRBKM$$_";
constexpr int32_t kBadRequestMark = 5000;
constexpr uint32_t kHighestRecordLimit = 65535;

bool RunDebugCommand(std::string_view command) {
  if (EqualsIgnoringCase(command, "CACHE")) CacheDebugLog();
  return Fail(ErrorCode::kDebugCommand, "CACHE_DEBUG");
}

std::optional<Digest> RequestKey(const SearchPlan& plan) {
  if (!CacheRunning() || LimitsRecords(plan.request) || plan.request.deliver_ids != nullptr) {
    return std::nullopt;
  }
  return QuerySignatureBuild(plan);
}

// Without a stored result there is nothing to show for the sources that did not fail.
Report SearchForHost(const SearchPlan& plan) {
  Report report = SearchSources(plan, nullptr, nullptr);
  if (!report) return nullptr;
  for (const ReportDatabaseEntry& entry : ReportEntries(*report)) {
    if (entry.error != 0) {
      Fail(static_cast<ErrorCode>(entry.error), TextOf(entry.prompt));
      return nullptr;
    }
  }
  return report;
}

Report SearchIntoHistory(const SearchPlan& plan, HistHandle& history, tagHYTGROUP* group) {
  history.is_incremental = plan.is_incremental;
  Report report = SearchSources(plan, &history, group);
  if (!report ||
      !HistResultCommit(history, *report, plan.request.history_mode, plan.result_limit)) {
    return nullptr;
  }
  return report;
}

// Too many hits are not sorted by keys: they stay as they are, or come newest first.
const char* KeysAfterSearch(const SearchPlan& plan, uint32_t hits) {
  if (plan.in_search_sort || hits == 0 || plan.sort_keys.empty()) return nullptr;
  if (plan.sorts_newest_first || hits <= plan.result_limit) return plan.sort_keys.c_str();
  return plan.request.incremental ? kNewestFirst : nullptr;
}

bool SortAfterSearch(const SearchPlan& plan, tagYKS_RETReport& report, tagHYTGROUP* group) {
  const char* keys = KeysAfterSearch(plan, report.hits);
  if (keys == nullptr) return true;
  tagYKS_SortDBRec sort = SortRequestOf(plan.request, keys);
  sort.result = report.result;
  SortHandOff hand_off{.watch = plan.watch, .request_is_stored = true};
  if (SortResultSetThreaded(sort, hand_off, group) < 0) return false;
  report.ordered = hand_off.ordered_count;
  return true;
}

bool ThreadsAreBack(tagHYTGROUP* group) {
  return group == nullptr || UsableThreads(group) != 0 || Fail(ErrorCode::kThreadStillBusy);
}

}  // namespace

Report RetrieveDBRecordsRun(tagYKS_RetrieveDBRec* request, tagHYTGROUP* group) {
  if (request != nullptr && StartsWithIgnoringCase(TextOf(request->query), kDebugPrefix)) {
    RunDebugCommand(request->query + kDebugPrefix.size());
    return nullptr;
  }
  if (request == nullptr || request->query == nullptr || request->databases == nullptr ||
      request->database_count < 1) {
    FailAtMark(ErrorCode::kBadArgument, kBadRequestMark);
    return nullptr;
  }
  request->record_limit = std::min(request->record_limit, kHighestRecordLimit);
  if (request->record_limit != 0) request->progress = nullptr;
  return RetrieveDBRecordsWork(*request, group, kNoResult);
}

Report RetrieveDBRecordsWork(tagYKS_RetrieveDBRec& request, tagHYTGROUP* group,
                             ResultNumber replaces) {
  SearchPlan plan;
  if (!SearchPlanBuild(request, plan)) return nullptr;
  if (CacheRunning()) {
    QuerySignaturePrepare(request);
    std::copy_n(request.query_digest, YKS_DIGEST_AREA, plan.request.query_digest);
    std::copy_n(request.request_digest, YKS_DIGEST_AREA, plan.request.request_digest);
  }
  if (request.deliver_ids != nullptr) return SearchForHost(plan);
  if (!MayUseThreads(plan) || UsableThreads(group) == 0) group = nullptr;

  // While the handle lives, no other request of the user evicts or replaces the new result.
  const HistHandlePtr history = HistHandleOpenNew(
      request.user, plan.user, group ? HistSharing::kThreads : HistSharing::kOneThread);
  if (!history) return nullptr;
  const std::optional<Digest> key = RequestKey(plan);
  Report report;
  if (key && !QueryIndexAnswer(*key, plan, *history, report)) return nullptr;
  const bool is_repeat = report != nullptr;
  if (!is_repeat) report = SearchIntoHistory(plan, *history, group);
  if (!report) return nullptr;

  ScopeExit discard([&] { HistResultDiscard(request.user, report->result); });
  report->tag = request.tag;
  const bool is_complete =
      is_repeat || (RecStatsThreaded(plan, *report, group) &&
                    SortAfterSearch(plan, *report, group) && ThreadsAreBack(group));
  if (!is_complete || !HistReportSave(request.user, *report) ||
      !HistVirtSave(request, plan.user.virtual_history, report->result, replaces)) {
    return nullptr;
  }
  if (key && report->cache_state == 0) QueryIndexInsert(*key, *history, *report);
  discard.Dismiss();
  return report;
}

}  // namespace kvo
