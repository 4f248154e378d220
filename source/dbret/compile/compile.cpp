/*
 * Takes a parsed tree through its stages: set up, flattened, signed if the cache runs, and
 * prepared. Flags on the root record how far it has come, so a caller can stop after flattening,
 * look for a cached result and prepare later. A single index word skips the early stages and gets
 * a ready-made term.
 */
#include "compile/compile.h"

#include <algorithm>

#include "cache/cache_running.h"
#include "compile/columns.h"
#include "compile/operand_text.h"
#include "compile/prepare.h"
#include "compile/signature.h"
#include "syntax/parser.h"

namespace kvo {
namespace {

void QueryTreeSetRoot(RootQueryContext& root) {
  // Nodes point back to the root, so it must stay at its address while the tree is in use.
  for (QueryNode& node : root.tree.nodes) node.eval.root = &root;
}

bool QueryContextSetup(RootQueryContext& root) {
  root.rows.resize(1);
  QueryTreeSetRoot(root);
  return RequestColumnListParse(root);
}

bool PrepareTop(RootQueryContext& root) {
  QueryNode& top = *root.tree.top;
  if (!QueryNodePrepare(top)) return false;
  // Everything in the query was left out, so that nothing is asked for.
  if (top.eval.is_dropped) NodeMakeEmpty(top);
  root.is_prepared = true;
  return true;
}

// A word of a stored result names its column by its id in the database. Through a view, the rights
// on it are those of the view's column that shows it.
bool WordColumnLookUp(const ColumnSource& source, uint32_t column, tagYKS_ColumnDict& dict) {
  if (!YKF_GetColumnDict(source.database, column, nullptr, &dict)) return false;
  if (source.view == 0) return true;
  const auto shown = ListColumns(source);
  if (!shown) return false;
  const auto is_shown = [&](const tagYKS_ColumnDict& through) { return through.id == column; };
  const auto found = std::find_if(shown->begin(), shown->end(), is_shown);
  // If the view does not show the column, the database's entry stays, and the caller's
  // ColumnReadCheck decides on that.
  if (found != shown->end()) dict = *found;
  return true;
}

}  // namespace

bool QueryCompile(RootQueryContext& root, CompileStage stage) {
  if (!root.is_set_up) {
    if (!QueryContextSetup(root)) return false;
    QueryTreeFlatten(root.tree);
    // Signing comes after flattening and before preparing, which rewrites nodes.
    if (CacheRunning()) NodeSignatureBuild(root);
    root.is_set_up = true;
  }
  return stage == CompileStage::kFlattened || root.is_prepared || PrepareTop(root);
}

bool QueryCompileWord(RootQueryContext& root, uint32_t column, std::string_view word,
                      uint32_t weight) {
  root.tree = {};
  QueryNode& term = *(root.tree.top = &root.tree.nodes.emplace_back());
  ColumnSlot& slot = root.slots.emplace_back();
  root.rows.resize(1);
  root.default_column = root.search.database.default_column;
  // Keeps a later QueryCompile from flattening and signing this tree.
  root.is_set_up = true;
  const ColumnSource& source = root.search.source;
  if (!WordColumnLookUp(source, column, slot.dict) || !ColumnReadCheck(source, slot.dict)) {
    return false;
  }

  // The word is already in the form the index has, so it is marked as normalised and, below, as
  // having no variants left to try.
  term.parsed = {.is_normalised = true, .weight = weight};
  term.eval.root = &root;
  term.eval.type = QueryNodeType::kTerm;
  term.eval.column = &slot;
  term.eval.word = word;
  term.eval.variants_tried = kNoMoreVariants;
  term.eval.is_essential = true;
  return PrepareTop(root);
}

bool QueryIsAllWildcard(const QueryNode& top) {
  // Looks through one "=" only; other comparisons and operators give false.
  const QueryNode& term = top.parsed.op == OperatorCode::kEqual ? *top.right : top;
  return term.parsed.op == OperatorCode::kTerm && WildcardOnlyText(term.parsed.term.text);
}

}  // namespace kvo
