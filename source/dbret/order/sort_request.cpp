// The road of a sort request, and how a new order replaces the old one.
#include "history/cursor.h"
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

// Through a handle of its own: the sort's handle keeps its error when it failed, and otherwise
// holds the new order back for its own flush, which a flush of the entry would drop.
bool StoreVectorFilesApart(const HistHandle& history, uint16_t count) {
  const HistHandlePtr other = HistHandleOpen(history.user, history.entry.number);
  return other && StoreVectorFiles(*other, count);
}

bool RestoreVector(const HistHandle& history, TempFile& aside, const std::string& path,
                   uint16_t count) {
  if (count == 0) return Y_DeleteFile(path.c_str());
  if (aside.path[0] != '\0' && !TempFileRename(aside, path)) return false;
  return StoreVectorFilesApart(history, count);
}

// Storing the entry is the one step that changes the order. While vector files are exchanged it
// says that there are none, so that no order has the keys of another wherever the process dies.
bool CommitWithVector(HistHandle& history, NewOrder& order, const std::string& path) {
  const uint16_t old_files = history.entry.vector_files;
  TempFile aside;
  if (old_files > 0 && !StoreVectorFilesApart(history, 0)) return false;
  ScopeExit restore([&] {
    const ErrorLock lock;
    Guarded(false, [&] { return RestoreVector(history, aside, path, old_files); });
  });
  if (Y_IsValidFileName(path.c_str()) && !TempFileTakeOver(aside, history.directory, path)) {
    return false;
  }
  if (!TempFileRename(order.vector, path)) return false;
  if (!StoreOrder(history, order, 1)) return false;
  restore.Dismiss();
  return true;
}

// Runs a commit under the result's lock, and then deletes the vector files that it left unused.
template <typename Commit>
bool CommitAndTidy(HistHandle& history, Commit commit) {
  const SortVectorPaths paths = SortVectorPathsOf(history, history.entry.number);
  const uint16_t old_files = history.entry.vector_files;
  const MutexLock result_lock(HistResultMutex(history));
  if (!commit(paths.table)) return false;
  const ErrorLock lock;
  if (old_files > 0 && history.entry.vector_files == 0) Y_DeleteFile(paths.table.c_str());
  if (old_files > 1) Y_DeleteFile(paths.data.c_str());
  return true;
}

// "LIFO" and no keys at all apply to any result; one beyond the result limit is not sorted by keys.
bool CommitWithoutKeys(HistHandle& history, const SortSpec& spec, tagYKS_SortDBRec& request) {
  request.key_count = request.uses_relevance = 0;
  const bool falls_back = !spec.keys.empty() && history.entry.reverses_when_incomplete;
  return CommitAndTidy(history, [&](const std::string&) {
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
  return CommitAndTidy(history, [&](const std::string& vector_path) {
    const bool has_vector = order.vector.path[0] != '\0' && order.count > 0;
    return has_vector ? CommitWithVector(history, order, vector_path)
                      : StoreOrder(history, order, 0);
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
