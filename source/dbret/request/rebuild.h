// What the history calls back into the request road: a stored section compiles its query again.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "compile/root_context.h"

namespace kvo {

struct RebuiltQuery {
  SearchPlan plan;
  tagYKS_ViewDict view{};
  QueryTree view_filter;
  std::optional<SearchContext> context;
  std::optional<RootQueryContext> root;
};

// The request's query on one of its databases, as the search had it: with the view's filter, in
// the database's character set, under the user's rights. Its tree is not yet compiled. The
// request's texts must outlive it.
std::unique_ptr<RebuiltQuery> QueryRebuild(const tagYKS_RetrieveDBRec& request, uint32_t view,
                                           uint32_t database, HistHandle& history);

// One index word as a prepared term, under the rights of `user`, who must still be allowed to read
// its column. `options` is a request of which only the option words count.
std::unique_ptr<RebuiltQuery> WordQueryRebuild(const tagYKS_RetrieveDBRec& options,
                                               const tagYKS_UserDict& user, uint32_t view,
                                               uint32_t database, uint32_t column,
                                               std::string_view word, uint32_t weight);

}  // namespace kvo
