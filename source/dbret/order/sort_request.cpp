// The road of a sort request, and how a new order replaces the old one.
#include "history/cursor.h"
#include "history/result_files.h"
#include "history/stored_request.h"
#include "order/order.h"
#include "order/result_sort.h"
#include "order/sort_vector.h"

namespace kvo {
namespace {

bool StoreVectorFiles(HistHandle& history, uint16_t count) {
  history.entry.vector_files = count;
  history.entry_changed = true;
  return HistHandleFlush(history);
}

bool StoreOrder(HistHandle& history, const NewOrder& order, uint16_t vector_files) {
  HistOrderAdopt(history, order.count);
  history.entry.sorted_by_relevance = order.by_relevance;
  return StoreVectorFiles(history, vector_files);
}

// The new vector takes the names that the result's vector does not use, so that storing the entry
// is the one step that gives the result its new order and its new keys: wherever the process dies,
// the order that is listed has its own keys.
bool CommitWithVector(HistHandle& history, NewOrder& order) {
  const uint16_t pair = VectorPairForNew(history.entry);
  const SortVectorPaths paths = SortVectorPathsOf(history, history.entry.number, pair);
  ScopeExit discard([&] {
    const ErrorLock lock;
    Y_DeleteFile(paths.table.c_str());
  });
  {
    // What a process that died before its entry was stored left of a split vector.
    const ErrorLock lock;
    if (Y_IsValidFileName(paths.data.c_str())) Y_DeleteFile(paths.data.c_str());
  }
  if (!TempFileRename(order.vector, paths.table)) return false;
  history.entry.vector_pair = pair;
  if (!StoreOrder(history, order, 1)) return false;
  discard.Dismiss();
  return true;
}

// Runs a commit under the result's lock, and then deletes the vector files that the result no
// longer uses.
template <typename Commit>
bool CommitAndTidy(HistHandle& history, Commit commit) {
  const uint16_t old_files = history.entry.vector_files;
  const uint16_t old_pair = history.entry.vector_pair;
  const SortVectorPaths paths = SortVectorPathsOf(history, history.entry.number, old_pair);
  const MutexLock result_lock(HistResultMutex(history));
  if (!commit()) return false;
  const bool keeps_old = history.entry.vector_files > 0 && history.entry.vector_pair == old_pair;
  if (old_files == 0 || keeps_old) return true;
  const ErrorLock lock;
  Y_DeleteFile(paths.table.c_str());
  if (old_files > 1) Y_DeleteFile(paths.data.c_str());
  return true;
}

// "LIFO" and no keys at all apply to any result; one beyond the result limit is not sorted by keys.
bool CommitWithoutKeys(HistHandle& history, const SortSpec& spec, tagYKS_SortDBRec& request) {
  request.key_count = request.uses_relevance = 0;
  const bool falls_back = !spec.keys.empty() && history.entry.reverses_when_incomplete;
  return CommitAndTidy(history, [&] {
    HistOrderReset(history, spec.is_lifo || falls_back);
    history.entry.sorted_by_relevance = 0;
    return StoreVectorFiles(history, 0);
  });
}

}  // namespace

HistHandlePtr SortResultOpen(uint32_t user, uint32_t result, tagHYTGROUP* group) {
  return HistHandleOpen(user, static_cast<ResultNumber>(result),
                        UsableThreads(group) > 0 ? HistSharing::kThreads : HistSharing::kOneThread);
}

bool NewOrderCommit(HistHandle& history, NewOrder& order) {
  return CommitAndTidy(history, [&] {
    const bool has_vector = order.vector.path[0] != '\0' && order.count > 0;
    return has_vector ? CommitWithVector(history, order) : StoreOrder(history, order, 0);
  });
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
