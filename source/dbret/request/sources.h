// Searching every database and view that a request names.
#pragma once

#include "compile/search_context.h"
#include "history/report.h"
#include "history/rethistkit.h"

namespace kvo {

// Builds the result in `history`, which is null when the ids go to the host, and answers its report
// with the totals filled in. A source that fails has its error in its entry; the request fails when
// all do. The outcome is the same with the group's threads and without.
Report SearchSources(const SearchPlan& plan, HistHandle* history, tagHYTGROUP* group);

// Whether the request's databases can be searched side by side.
bool MayUseThreads(const SearchPlan& plan);

}  // namespace kvo
