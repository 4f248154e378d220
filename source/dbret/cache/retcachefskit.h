// The index of recent requests, which answers a repeated one by copying the earlier result.
#pragma once

#include "cache/digest.h"
#include "history/report.h"
#include "history/rethistkit.h"

namespace kvo {

void QueryIndexStart();
void QueryIndexClose();

// Commits a copy of the result that is remembered under `key` as the one that `history` is
// building, in the plan's history mode, and sets `report` to its report, which is not yet saved.
// Without a result that can be used `report` stays null, which is no failure.
bool QueryIndexAnswer(const Digest& key, const SearchPlan& plan, HistHandle& history,
                      Report& report);
// Remembers the result that `history` has built, as it is now. Raises no error.
void QueryIndexInsert(const Digest& key, const HistHandle& history, const tagYKS_RETReport& report);

}  // namespace kvo
