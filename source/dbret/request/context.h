// From a request to its plan, and from a plan to the search of one database.
#pragma once

#include <memory>
#include <optional>

#include "compile/search_context.h"

namespace kvo {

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
