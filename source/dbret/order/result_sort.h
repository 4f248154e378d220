// Giving a stored result a new order, in two steps: it is worked out beside the old one, and then
// takes its place.
#pragma once

#include <functional>

#include "base/watch.h"
#include "history/rethistkit.h"
#include "order/sort_entry.h"
#include "order/sort_spec.h"
#include "order/temp_file.h"

namespace kvo {

enum class Verdict { kKeep, kDrop, kFailed };

struct SortGoal {
  const SortSpec& spec;     // with at least one key
  uint32_t top = 0;         // nonzero: only so many records are delivered
  uint32_t sort_limit = 0;  // nonzero, without `top`: the records after so many stay unsorted
  bool writes_vector = false;
  // When set, it sees every record in the new order, with the index of its section.
  std::function<Verdict(size_t section, RecordId record)> screen{};
};

struct NewOrder {
  uint32_t count = 0;  // of the records that it delivers
  bool by_relevance = false;
  TempFile vector;  // if it has one
};

// A stored result, open for as many threads as the group lends.
HistHandlePtr SortResultOpen(uint32_t user, uint32_t result, tagHYTGROUP* group);

bool SortIntoNewOrder(HistHandle& history, const SortGoal& goal, tagHYTGROUP* group, Watch& watch,
                      NewOrder& order);

// Stores the order and its vector in place of the old ones; after a failure those still hold.
bool NewOrderCommit(HistHandle& history, NewOrder& order);

}  // namespace kvo
