// The index of recent requests, which answers a repeated one by copying the earlier result.
#pragma once

#include "cache/digest.h"
#include "history/report.h"

namespace kvo {

// Commits a copy of the result that is remembered under `key` as a new result of the plan's user,
// in the plan's history mode, and answers its report, which is not yet saved. Null, and no error,
// when there is none that can be used.
Report QueryIndexAnswer(const Digest& key, const SearchPlan& plan);
// Remembers a result as it is now.
void QueryIndexInsert(const Digest& key, uint32_t user, ResultNumber number);

}  // namespace kvo
