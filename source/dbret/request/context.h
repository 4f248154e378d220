// From a request to its plan, and from a plan to the search of one database.
#pragma once

#include <memory>
#include <optional>

#include "compile/search_context.h"

namespace kvo {

// Whether the request asks for its newest few records alone.
inline bool LimitsRecords(const tagYKS_RetrieveDBRec& request) {
  return request.limit_records != 0 && request.record_limit != 0;
}

// The sort that a search asks for, by these keys and still without a result.
tagYKS_SortDBRec SortRequestOf(const tagYKS_RetrieveDBRec& request, const char* keys);

// The files that one request may keep open, out of the `files` that the process may: all of them
// unless requests run side by side, else their share by the server's divisor (0 halves them); at
// least kFewestOpenFiles.
inline constexpr uint32_t kFewestOpenFiles = 8;
uint32_t OpenFileLimitOf(uint32_t files, bool runs_side_by_side, uint32_t divisor);

// Both check the request and compile its texts. The first writes what it settles back.
bool SearchPlanBuild(tagYKS_RetrieveDBRec& request, SearchPlan& plan);
// The order text becomes the plan's sort keys.
bool SearchPlanBuild(const tagYKS_RetrieveDBWord& request, SearchPlan& plan);

// The view's filter; a tree without a top when it has none, or one that lets everything through.
std::optional<QueryTree> ViewFilterCompile(const tagYKS_ViewDict& view);

// The context for a database, reached through `view` unless that is null: with the user's rights
// and the database's lexer. An unusable database fails.
std::optional<SearchContext> SearchContextBuild(const SearchPlan& plan,
                                                const tagYKS_DatabaseDict& database,
                                                const tagYKS_ViewDict* view);

}  // namespace kvo
