#include "request/database_search.h"

#include <algorithm>

#include "cache/sections.h"
#include "compile/compile.h"
#include "history/section_build.h"
#include "order/entry_sort.h"
#include "syntax/parser.h"

namespace kvo {
namespace {

std::optional<QueryTree> CopyInCharset(const QueryTree& tree, Charset charset) {
  QueryTree copy = QueryExprCopy(tree);
  if (!ExprTreeChangeCharset(copy, charset)) return std::nullopt;
  return copy;
}

bool IsPlainTerm(const QueryNode& node) {
  return node.parsed.op == OperatorCode::kTerm && node.parsed.function == FunctionCode::kNone &&
         !node.parsed.term.text.empty() && !node.parsed.is_list;
}

// The term that a query consists of, alone or after "column =", when its postings are the whole
// answer: they can then be listed later, as far as they are read.
const QueryNode* SingleTermFastPath(const RootQueryContext& root) {
  const SearchPlan& plan = root.search.plan;
  if (root.search.history == nullptr || plan.in_search_sort || plan.request.variants != 0 ||
      plan.harvest != Harvest::kWeightsAndHits) {
    return nullptr;
  }
  const QueryNode* node = root.tree.top;
  if (node->eval.type == QueryNodeType::kComp) node = node->right;
  const EvaluationPart& eval = node->eval;
  const bool is_one_word = eval.type == QueryNodeType::kTerm && IsPlainTerm(*node) &&
                           !eval.is_empty && !eval.is_dropped && !eval.needs_check;
  if (!is_one_word) return nullptr;
  const bool has_deleted = eval.column->index->record_count != root.search.database.record_count;
  return has_deleted ? nullptr : node;
}

// A sort during the search, and a ranking that gives every record a weight, need each record seen.
bool WantsAllRecordsAsTheyAre(const RootQueryContext& root) {
  const SearchPlan& plan = root.search.plan;
  return QueryIsAllWildcard(*root.tree.top) && !plan.is_incremental && !plan.in_search_sort &&
         plan.request.ranking_mode != YKS_RANK_CONSTANT;
}

HistDatabaseRecord NewRecord(const SearchContext& context) {
  return {.database = context.database.id,
          .view = context.source.view,
          .flags = context.database.is_public ? kSectionPublic : 0,
          .parse = context.database.parse,
          .section = context.sequence,
          .sequence = context.sequence};
}

std::string SectionPath(const HistHandle& history, uint16_t section) {
  return HistSectPath(history, history.new_number, section);
}

// The file is shared with other results, so only the copy of its record takes this one's numbers.
bool TakeCachedSection(const RootQueryContext& root, BuiltSection& section) {
  const SearchContext& context = root.search;
  if (!root.signatures || context.plan.in_search_sort) return false;
  const std::string path = SectionPath(*context.history, context.sequence);
  if (!CacheSectionShare(root, path)) return false;

  const ErrorLock lock;
  HistDatabaseRecord record;
  if (File file = FileOpen(ResultFileOps(), path, Y_FILE_READ);
      !file || !FileRead(file, 0, record)) {
    file.reset();
    SectionDiscard(*context.history, context.sequence);
    return false;
  }
  record.section = record.sequence = context.sequence;
  section.record = record;
  section.counts = {record.hit_count, record.hit_count, record.position_count};
  return true;
}

// Chooses the form of the section and builds it. `triples` are for a sort during the search.
bool EvaluateForm(RootQueryContext& root, const File& file, HistDatabaseRecord& record,
                  std::vector<HistTriple>& triples) {
  const SearchContext& context = root.search;
  if (WantsAllRecordsAsTheyAre(root)) {
    return ColumnReadableAny(context.source) && HistDataSetCompress(context, record, file);
  }
  if (context.plan.is_incremental) {
    return HistSectBuild(root, record, file) && ColumnReadableAny(context.source);
  }
  // A query may name no column at all, as one on record ids does, and still needs some right.
  if (!QueryCompile(root, CompileStage::kPrepared) || !ColumnReadableAny(context.source)) {
    return false;
  }
  if (const QueryNode* term = SingleTermFastPath(root)) {
    return HistIndexRecordBuild(root, *term, record, file);
  }
  return HistResultSetBuild(root, record, file, triples);
}

// A node that failed in the middle of the scan has left its reason in the root, and what was found
// until then is not the answer.
bool Evaluate(RootQueryContext& root, const File& file, HistDatabaseRecord& record,
              std::vector<HistTriple>& triples) {
  return EvaluateForm(root, file, record, triples) && (!root.error || Fail(root.error));
}

SearchCounts CountsOf(const HistDatabaseRecord& record, const SearchPlan& plan) {
  if (plan.is_incremental) return {record.estimated_hits, record.counted_hits};
  return {record.hit_count, record.hit_count, record.position_count};
}

// An incremental result is sorted as it is read, and its keys are bound to each section now, when
// a search that sorts at once binds them: what that sort refuses fails the search, not the reading.
bool OfferToSort(const SearchPlan& plan, std::span<HistTriple> triples, uint32_t hits_before,
                 BuiltSection& section) {
  if (plan.in_search_sort && plan.is_incremental) {
    return SortKeysCheck(*plan.in_search_sort, plan.user, section.record, plan.watch);
  }
  const uint32_t room = plan.result_limit - std::min(plan.result_limit, hits_before);
  triples = triples.first(std::min<size_t>(triples.size(), room));
  if (!plan.in_search_sort || triples.empty()) return true;
  for (HistTriple& triple : triples) triple.place = section.record.sequence;
  section.best = SortWorkBuild(*plan.in_search_sort, plan.user, false);
  return section.best && SortWorkAddEntries(*section.best, section.record, triples, plan.watch);
}

bool IsStoringFailure(int32_t code) {
  return code == Y_ERROR_FILE_CREATE || code == Y_ERROR_FILE_WRITE || code == Y_ERROR_FILE_SEEK ||
         code == Y_ERROR_FILE_TOO_LARGE;
}

bool BuildIntoHistory(RootQueryContext& root, uint32_t hits_before, BuiltSection& section) {
  const SearchContext& context = root.search;
  HistDatabaseRecord& record = section.record;
  std::vector<HistTriple> triples;
  File file = FileCreate(ResultFileOps(), SectionPath(*context.history, record.section));
  if (!file || !FileWrite(file, 0, record) || !Evaluate(root, file, record, triples) ||
      !FileWrite(file, 0, record) || !FileFlush(file)) {
    return false;
  }
  section.counts = CountsOf(record, context.plan);
  const bool is_whole = context.plan.watch.abort_code == ErrorCode::kNone;
  section.counts.is_cached =
      is_whole && (record.flags & kSectionNotPlain) == 0 && CacheSectionStore(root, record, file);
  return FileClose(file) && OfferToSort(context.plan, triples, hits_before, section);
}

}  // namespace

std::optional<QueryTree> DatabaseQueryTree(const SearchContext& context) {
  auto query = CopyInCharset(context.plan.query, context.database.charset);
  if (!query || context.view_filter == nullptr || context.view_filter->top == nullptr) return query;
  const auto filter = CopyInCharset(*context.view_filter, context.database.charset);
  if (!filter) return std::nullopt;
  return QueryExprAnd(*query, *filter);
}

std::optional<BuiltSection> DatabaseSectionBuild(SearchContext& context, uint32_t hits_before) {
  if (QueryCheckInterrupt(context)) return std::nullopt;
  auto tree = DatabaseQueryTree(context);
  if (!tree) return std::nullopt;
  RootQueryContext root(context);
  root.tree = std::move(*tree);
  if (!WantsAllRecordsAsTheyAre(root) && !QueryCompile(root, CompileStage::kFlattened)) {
    return std::nullopt;
  }

  BuiltSection section{.record = NewRecord(context)};
  if (context.history == nullptr) {
    std::vector<HistTriple> none;
    if (!Evaluate(root, File(), section.record, none)) return std::nullopt;
    section.counts = CountsOf(section.record, context.plan);
    return section;
  }
  if (TakeCachedSection(root, section)) return section;

  ScopeExit discard([&] { SectionDiscard(*context.history, context.sequence); });
  if (!BuildIntoHistory(root, hits_before, section)) {
    // A section that could not be stored leaves the result short: the whole request fails.
    if (IsStoringFailure(Y_GetLastError())) HistHandleSetError(*context.history);
    return std::nullopt;
  }
  discard.Dismiss();
  return section;
}

bool SectionRecordAdd(HistHandle& history, BuiltSection& section) {
  HistSectionAdd(history, section.record);
  if (!section.best) return true;
  if (history.pending_sort) return SortWorkMerge(*history.pending_sort, *section.best);
  history.pending_sort = std::move(section.best);
  return true;
}

void SectionDiscard(const HistHandle& history, uint16_t section) {
  const ErrorLock lock;
  Guarded(0, [&] { return ResultFileOps().delete_file(SectionPath(history, section).c_str()); });
}

std::optional<SearchCounts> DatabaseSearchRun(SearchContext& context) {
  auto section = DatabaseSectionBuild(context, 0);
  if (!section || (context.history != nullptr && !SectionRecordAdd(*context.history, *section))) {
    return std::nullopt;
  }
  return section->counts;
}

}  // namespace kvo
