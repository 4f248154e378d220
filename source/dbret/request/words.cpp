#include "request/words.h"

#include <algorithm>
#include <utility>

#include "request/context.h"
#include "request/word_walks.h"
#include "syntax/parser.h"

namespace kvo {
namespace {

constexpr int32_t kNoSourceMark = 5002;

// What the request names: one database, a view's members, or nothing but a dictionary.
struct WordSource {
  std::vector<tagYKS_DatabaseDict> databases;
  std::unique_ptr<tagYKS_ViewDict> view;
};

// The query, taken apart.
struct WordQuery {
  std::string_view column;  // empty: the default one
  Relation relation = Relation::kEqual;
  const QueryNode* term = nullptr;
};

std::optional<WordSource> FindSource(const tagYKS_RetrieveDBWord& request) {
  const std::string name(FieldText(request.database));
  const std::string owner(FieldText(request.owner_name));
  WordSource source;
  if (name.empty()) return source;
  tagYKS_DatabaseDict database;
  if (YKF_GetDatabaseDict(0, name.c_str(), owner.c_str(), &database)) {
    source.databases.push_back(database);
    return source;
  }
  source.view = std::make_unique<tagYKS_ViewDict>();
  if (const ErrorLock lock; !YKF_GetViewDict(0, name.c_str(), owner.c_str(), source.view.get())) {
    return std::nullopt;
  }
  for (const uint32_t member : source.view->members) {
    if (member == 0) break;
    if (!YKF_GetDatabaseDict(member, nullptr, nullptr, &database)) return std::nullopt;
    source.databases.push_back(database);
  }
  return source;
}

std::optional<WordQuery> TakeApart(const QueryNode& top) {
  if (top.parsed.op == OperatorCode::kTerm) return WordQuery{.term = &top};
  if (FamilyOf(top.parsed.op) == OperatorFamily::kComparison &&
      top.right->parsed.op == OperatorCode::kTerm) {
    return WordQuery{top.left->parsed.term.text, static_cast<Relation>(top.parsed.op), top.right};
  }
  Fail(ErrorCode::kBadWordQuery);
  return std::nullopt;
}

// A column that a view's member lacks has the id 0.
bool ColumnDictResolve(const SearchContext& context, std::string_view name,
                       tagYKS_ColumnDict& column) {
  const uint32_t by_default =
      context.view != nullptr ? context.view->default_column : context.database.default_column;
  if (name.empty() && by_default == 0) {
    return Fail(ErrorCode::kNoColumnToSearch, SourceName(context.source));
  }
  if (!LookUpColumn(context.source, name.empty() ? by_default : 0, name, column)) {
    return LastError() == ErrorCode::kNoColumn && Fail(ErrorCode::kNoColumnToSearch, name);
  }
  return column.id == 0 || ColumnReadCheck(context.source, column);
}

// Whether a value of the column is one word.
bool HasWholeValues(const tagYKS_ColumnDict& column) {
  return IsDateType(column.type) || IsNumberType(column.type) || IsStringType(column.type);
}

// An index knows nothing of a view's filter, so the words have to come from the records that pass
// it. That can be done for a column of whole values, and a term that could be searched.
std::optional<bool> ListsStoredValues(const tagYKS_ViewDict& view, const WordQuery& query) {
  const QueryNode& term = *query.term;
  if (term.parsed.is_list || term.restrictions.record_count.is_set ||
      term.restrictions.total_count.is_set || (query.column.empty() && view.default_column == 0)) {
    return false;
  }
  tagYKS_ColumnDict column;
  if (!YKF_GetViewColumnDict(view.id, query.column.empty() ? view.default_column : 0,
                             std::string(query.column).c_str(), &column)) {
    return std::nullopt;
  }
  return HasWholeValues(column);
}

// `filter` is null unless the words are the stored values of the records that pass it.
bool WordRetrieveRun(SearchPlan& plan, SearchContext& context, const QueryTree* filter,
                     WordList& list) {
  QueryTree tree = QueryExprCopy(plan.query);
  if (!ColumnReadableAny(context.source) ||
      !ExprTreeChangeCharset(tree, context.database.charset)) {
    return false;
  }
  if ((context.database.kind & YKS_KIND_LEXICONS) != 0) {
    return WordLexiconWalk(context, *tree.top, list);
  }
  const std::optional<WordQuery> query = TakeApart(*tree.top);
  tagYKS_ColumnDict column;
  if (!query || !ColumnDictResolve(context, query->column, column)) return false;
  if (column.id == 0) return true;
  if (filter == nullptr)
    return WordColumnWalk(context, column, query->relation, *query->term, list);
  if (!HasWholeValues(column)) return Fail(ErrorCode::kUnlistableColumn, FieldText(column.type));
  context.view_filter = filter;
  return WordValuesWalk(plan, context, column, list);
}

// The view's filter when it is to be applied, else a tree without a top.
std::optional<QueryTree> FilterToApply(const SearchPlan& plan, const tagYKS_ViewDict* view) {
  if (view == nullptr) return QueryTree{};
  std::optional<QueryTree> filter = ViewFilterCompile(*view);
  if (!filter || filter->top == nullptr) return filter;
  const std::optional<WordQuery> query = TakeApart(*plan.query.top);
  const std::optional<bool> applies = query ? ListsStoredValues(*view, *query) : std::nullopt;
  if (!applies) return std::nullopt;
  return *applies ? std::move(*filter) : QueryTree{};
}

// Members in different character sets meet in the one that holds them all.
void StartList(WordList& list, std::span<const tagYKS_DatabaseDict> databases) {
  Charset charset = databases.empty() ? InternalCharset() : databases.front().charset;
  bool keeps_case = false;
  for (const tagYKS_DatabaseDict& database : databases) {
    if (database.charset != charset) charset = Y_CHARSET_UTF8;
    keeps_case |= database.kind == YKS_KIND_RECORDS && database.parse.case_sensitive;
  }
  WordListInit(list, charset, keeps_case);
}

bool GatherWords(SearchPlan& plan, const WordSource& source, WordList& list) {
  if (source.databases.empty() && !source.view) {
    return IsDictionaryFunction(plan.query.top->parsed.function)
               ? WordDictionaryWalk(plan.query, list)
               : FailAtMark(ErrorCode::kBadArgument, kNoSourceMark);
  }
  const std::optional<QueryTree> filter = FilterToApply(plan, source.view.get());
  if (!filter) return false;
  StartList(list, source.databases);
  for (const tagYKS_DatabaseDict& database : source.databases) {
    std::optional<SearchContext> context = SearchContextBuild(plan, database, source.view.get());
    if (!context) return false;
    const bool is_whole = WordRetrieveRun(plan, *context, filter->top ? &*filter : nullptr, list);
    // A later member can still add to the counts of the words that a full list has.
    if (!is_whole && !std::exchange(list.is_full, false)) return false;
  }
  return true;
}

void DescribeSource(const tagYKS_RetrieveDBWord& request, const WordSource& source,
                    ReportDatabaseEntry& entry) {
  SetField(entry.name, FieldText(request.database));
  if (source.view) {
    entry.view = source.view->id;
    SetField(entry.owner_name, FieldText(source.view->owner_name));
  } else if (!source.databases.empty()) {
    entry.database = source.databases.front().id;
    SetField(entry.owner_name, FieldText(source.databases.front().owner_name));
  }
}

}  // namespace

Report RetrieveDBWordsWork(const tagYKS_RetrieveDBWord& request) {
  SearchPlan plan;
  if (!SearchPlanBuild(request, plan)) return nullptr;
  const std::optional<WordSource> source = FindSource(request);
  if (!source) return nullptr;
  const HistHandlePtr history = HistHandleOpenNew(request.user, plan.user, HistSharing::kOneThread);
  if (!history) return nullptr;

  WordList list{
      .plan = plan,
      .history = *history,
      .limit = request.limit > 0 ? static_cast<uint32_t>(request.limit) : kUnlimited,
      .holds_words = source->view || plan.result_limit != kUnlimited || !plan.sort_keys.empty()};
  if (!(GatherWords(plan, *source, list) || list.is_full) || !WordListWrite(list)) return nullptr;

  Report report = ReportAllocate(1);
  // A word list is never kept in the cache as the answer to its request.
  report->cache_state = YKS_REPORT_NOT_CACHED;
  if (!HistResultCommit(*history, *report, 1, kUnlimited)) return nullptr;
  ScopeExit discard([&] { HistResultDiscard(request.user, report->result); });
  ReportDatabaseEntry& entry = ReportEntries(*report).front();
  DescribeSource(request, *source, entry);
  entry.charset = list.charset;
  entry.hits = report->hits;
  if (!HistReportSave(request.user, *report)) return nullptr;
  discard.Dismiss();
  return report;
}

}  // namespace kvo
