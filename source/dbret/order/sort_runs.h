// The full sort: entries are gathered in memory, spilled to files in sorted runs when that is full,
// and merged.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/guards.h"
#include "base/watch.h"
#include "order/sort_entry.h"
#include "store/file.h"

namespace kvo {

// Entries in order, in memory or in a file. Any number of threads may read a run.
struct SortRun {
  // A copy of every kMarkSpacing-th entry, by which a merge can start in the middle.
  struct Mark {
    std::vector<char> entry;
    uint64_t offset;  // in the file
  };

  size_t count = 0;
  std::span<const SortSlot> slots{};  // when it is in memory
  File file{};                        // has no name, so that it cannot outlive the sort
  uint64_t file_size = 0;
  Mutex file_mutex{};
  std::vector<Mark> marks{};
};

inline constexpr size_t kMarkSpacing = 1024;

// What all the threads of a full sort work with.
struct RunContext {
  const SortKeyTable& table;
  const std::string& directory;  // for the files
  size_t largest_entry;          // bytes
  Watch& watch;
};

// One thread's share of a full sort. Entries fill its memory from the start, their slots from the
// end.
struct RunBuilder {
  std::unique_ptr<SortSlot[]> memory;
  size_t capacity = 0;  // in slots
  size_t entry_bytes = 0;
  size_t slot_count = 0;
  std::vector<SortRun> runs;
};

void RunBuilderStart(RunBuilder& builder, const RunContext& context, size_t bytes);
// Copies the entry.
bool RunBuilderAdd(RunBuilder& builder, const RunContext& context, SortSlot slot);
// Makes the last run, of what is in memory.
bool RunBuilderFinish(RunBuilder& builder, const RunContext& context);

// A stretch of the order: the entries from `first` on that sort before `end`. Null is no bound.
struct OrderRange {
  const char* first = nullptr;
  const char* end = nullptr;
};

// Cuts the order into at most `parts` stretches of about the same length, and into no more than
// can be merged at the same time within the sort's memory. None when the watch says stop.
std::vector<OrderRange> RunsSplit(std::span<const SortRun* const> runs, const RunContext& context,
                                  size_t parts);

enum class Flow { kGoOn, kEnough, kFailed };
// Takes an entry and its index in the whole order.
using EntrySink = std::function<Flow(const char* entry, size_t index)>;

// Hands the runs' entries within `range` to the sink, in order.
bool RunsMerge(std::span<const SortRun* const> runs, const RunContext& context, OrderRange range,
               const EntrySink& sink);

}  // namespace kvo
