// Sorting, classifying and summing up stored results. A null thread group is none.
#pragma once

#include <span>

#include "compile/search_context.h"
#include "history/report.h"

namespace kvo {

// How much less a record counts in each age class, and the classes' limits in days.
void SortAgeClassesSet(float factor, std::span<const uint32_t, YKS_AGE_LIMITS> limits);
// Sizes the memory of the sorts to come. With 0 megabytes the server's size is taken.
void SortMemoryBudgetSet(uint32_t megabytes, uint32_t threads);

// What the caller of a sort tells it beside the request, and what it learns.
struct SortHandOff {
  Watch& watch;
  bool request_is_stored = false;  // a result that can be run again knows of this sort already
  uint32_t ordered_count = 0;      // set by the sort: the records that can be fetched
};

// 1 when the result was put in order, 0 when there was nothing to sort by, or -1. The keys are in
// upper case and joined by ';'.
int SortResultSetThreaded(tagYKS_SortDBRec& request, SortHandOff& hand_off, tagHYTGROUP* group);

// The body of YKF_GetRetrievalSort.
int SortVectorRead(const tagYKS_RETSortGet* request);

// The request's sort keys are as above, and the lines of its specification joined by line feeds.
Report ClassResultRun(const tagYKS_ClassDBRec& request, tagHYTGROUP* group, Watch& watch);

// Evaluates the plan's statistics, if it has any, over the report's result and into the report.
bool RecStatsThreaded(const SearchPlan& plan, tagYKS_RETReport& report, tagHYTGROUP* group);

}  // namespace kvo
