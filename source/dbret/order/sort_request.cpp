// The road of a sort request, and how a new order replaces the old one.
#include "history/cursor.h"
#include "history/stored_request.h"
#include "order/order.h"
#include "order/result_sort.h"
#include "order/sort_vector.h"

namespace kvo {
namespace {

// Stores the entry, which has its new order already. The old vector is moved aside first and the
// new one moved in last, so that wherever the process dies no order is left with the keys of
// another.
bool Commit(HistHandle& history, const HistEntry& old_entry, TempFile* new_vector) {
  const std::string path = SortVectorPath(history, old_entry.number);
  const std::string data_path = SortVectorDataPath(path);
  TempFile old_vector;
  const bool had_vector = old_entry.vector_files > 0 && Y_IsValidFileName(path.c_str());
  if (had_vector && !(TempFileMake(old_vector, history.directory) &&
                      Y_RenameFile(path.c_str(), old_vector.path))) {
    return false;
  }
  bool is_stored = false;
  ScopeExit take_back([&] {
    const ErrorLock lock;
    history.entry = old_entry;
    history.entry_changed = true;
    if (is_stored && !Guarded(false, [&] { return HistHandleFlush(history); })) return;
    if (had_vector) TempFileRename(old_vector, path);
  });

  history.entry.vector_files = new_vector != nullptr ? 1 : 0;
  history.entry_changed = true;
  is_stored = HistHandleFlush(history);
  if (!is_stored || (new_vector != nullptr && !TempFileRename(*new_vector, path))) return false;
  take_back.Dismiss();
  const ErrorLock lock;
  if (old_entry.vector_files > 1) Y_DeleteFile(data_path.c_str());
  return true;
}

// "LIFO" and no keys at all apply to any result; one beyond the result limit is not sorted by keys.
bool CommitWithoutKeys(HistHandle& history, const SortSpec& spec, tagYKS_SortDBRec& request) {
  request.key_count = request.uses_relevance = 0;
  const bool falls_back = !spec.keys.empty() && history.entry.reverses_when_incomplete;
  return StoredOrderCommit(history, spec.is_lifo || falls_back);
}

}  // namespace

HistHandlePtr SortResultOpen(uint32_t user, uint32_t result, tagHYTGROUP* group) {
  return HistHandleOpen(user, static_cast<ResultNumber>(result),
                        UsableThreads(group) > 0 ? HistSharing::kThreads : HistSharing::kOneThread);
}

bool NewOrderCommit(HistHandle& history, NewOrder& order) {
  const HistEntry old_entry = history.entry;
  HistOrderAdopt(history, order.count);
  history.entry.sorted_by_relevance = order.by_relevance;
  const bool has_vector = order.vector.path[0] != '\0' && order.count > 0;
  return Commit(history, old_entry, has_vector ? &order.vector : nullptr);
}

bool StoredOrderCommit(HistHandle& history, bool reversed) {
  const HistEntry old_entry = history.entry;
  HistOrderReset(history, reversed);
  history.entry.sorted_by_relevance = 0;
  return Commit(history, old_entry, nullptr);
}

int SortResultSetThreaded(tagYKS_SortDBRec& request, SortHandOff& hand_off, tagHYTGROUP* group) {
  const HistHandlePtr history = SortResultOpen(request.user, request.result, group);
  if (!history) return -1;
  const std::optional<SortSpec> spec = SortSpecParse(request);
  if (!spec) return -1;

  const bool has_keys = !spec->keys.empty() && history->entry.is_complete;
  const SortGoal goal{*spec, request.top, request.sort_limit, request.vector != 0};
  NewOrder order;
  if (has_keys && !SortIntoNewOrder(*history, goal, group, hand_off.watch, order)) return -1;
  if (history->entry.is_provisional && !hand_off.request_is_stored && !HistVirtResave(request)) {
    return -1;
  }
  if (!(has_keys ? NewOrderCommit(*history, order) : CommitWithoutKeys(*history, *spec, request))) {
    return -1;
  }
  hand_off.ordered_count = history->entry.delivered_count;
  return has_keys ? 1 : 0;
}

}  // namespace kvo
