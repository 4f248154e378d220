// The index of recent requests, which answers a repeated one by copying the earlier result.
#pragma once

#include "cache/digest.h"
#include "history/report.h"
#include "history/rethistkit.h"

namespace kvo {

// Commits a copy of the result that is remembered under `key` as the result that `history` is
// building, in the plan's history mode, and answers its report, which is not yet saved. Null, with
// no error and `history` as it was, when there is none that can be used.
Report QueryIndexAnswer(const Digest& key, const SearchPlan& plan, HistHandle& history);
// Remembers a result as it is now.
void QueryIndexInsert(const Digest& key, uint32_t user, ResultNumber number);

}  // namespace kvo
