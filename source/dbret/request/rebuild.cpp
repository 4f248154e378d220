/*
 * Sets up the query of a single database again, outside a search, as a heap object that keeps the
 * plan, the view, the context and the root together. Both entry functions fill the plan first,
 * since the context is built from it, then enter the database, and only then give the root its
 * tree or its word. Any failure returns null and frees what was built so far.
 */
#include "request/rebuild.h"

#include "compile/compile.h"
#include "request/context.h"
#include "request/database_search.h"

namespace kvo {
namespace {

// A view id of 0 means no view: its dictionary is not read and the context gets a null pointer.
bool EnterDatabase(RebuiltQuery& query, uint32_t view, uint32_t database_id) {
  tagYKS_DatabaseDict database;
  if (!YKF_GetDatabaseDict(database_id, nullptr, nullptr, &database) ||
      (view != 0 && !YKF_GetViewDict(view, nullptr, nullptr, &query.view))) {
    return false;
  }
  auto context = SearchContextBuild(query.plan, database, view != 0 ? &query.view : nullptr);
  if (!context) return false;
  // The context is moved into its final place before the root is built on it, so the root never
  // refers to the local one.
  query.root.emplace(query.context.emplace(std::move(*context)));
  return true;
}

}  // namespace

std::unique_ptr<RebuiltQuery> QueryRebuild(const tagYKS_RetrieveDBRec& request, uint32_t view,
                                           uint32_t database, HistHandle& history) {
  auto query = std::make_unique<RebuiltQuery>();
  // The caller's request is const, so the plan is built from a copy that may be altered.
  tagYKS_RetrieveDBRec settled = request;
  if (!SearchPlanBuild(settled, query->plan) || !EnterDatabase(*query, view, database)) {
    return nullptr;
  }
  auto filter = ViewFilterCompile(query->view);
  if (!filter) return nullptr;
  query->view_filter = std::move(*filter);
  // Must be set before DatabaseQueryTree below, which reads the filter from the context and joins
  // it to the query.
  query->context->view_filter = &query->view_filter;
  query->context->history = &history;

  auto tree = DatabaseQueryTree(*query->context);
  if (!tree) return nullptr;
  query->root->tree = std::move(*tree);
  return query;
}

// Takes the options as they are, without SearchPlanBuild, and applies no view filter and no
// history.
std::unique_ptr<RebuiltQuery> WordQueryRebuild(const tagYKS_RetrieveDBRec& options,
                                               const tagYKS_UserDict& user, uint32_t view,
                                               uint32_t database, uint32_t column,
                                               std::string_view word, uint32_t weight) {
  auto query = std::make_unique<RebuiltQuery>();
  query->plan.request = options;
  query->plan.user = user;
  if (!EnterDatabase(*query, view, database) ||
      !QueryCompileWord(*query->root, column, word, weight)) {
    return nullptr;
  }
  return query;
}

}  // namespace kvo
