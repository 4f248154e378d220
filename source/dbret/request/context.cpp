/*
 * Turns a request into a plan once, then turns that plan into a search context for each database
 * searched. The settling steps share the plan and run in a fixed order, since later ones read what
 * earlier ones left there: the history mode needs the user and the compiled query, and the extent
 * needs the statistics and the sort keys. For a record search, some defaults are written back into
 * the caller's request, which is copied into the plan only after the last of them. A step that
 * fails ends the build, and the plan may then be half filled.
 */
#include "request/context.h"

#include <algorithm>
#include <array>
#include <utility>

#include "order/order.h"
#include "order/sort_spec.h"
#include "request/list_texts.h"
#include "syntax/parser.h"

namespace kvo {
namespace {

constexpr std::string_view kColumnOperators = "*+-^";

// An empty list leaves the plan's columns as they were. A "*" anywhere outweighs the other names,
// so "A,*" becomes "*".
bool SettleColumns(tagYKS_RetrieveDBRec& request, SearchPlan& plan) {
  if (request.column_operator == '\0') request.column_operator = '+';
  const auto names = SplitList(TextOf(request.columns), kListSeparators, ProcessCharset());
  if (names.empty()) return true;
  const bool wants_all = std::find(names.begin(), names.end(), "*") != names.end();
  // A lone name is checked for its length only. The operator matters where columns are combined,
  // so it is not looked at here.
  if (names.size() == 1 && !wants_all) {
    plan.columns = names.front();
    return plan.columns.size() < YKS_NAME_SIZE || Fail(ErrorCode::kBadArgument, plan.columns);
  }
  if (kColumnOperators.find(request.column_operator) == std::string_view::npos) {
    return Fail(ErrorCode::kBadColumnOperator, {&request.column_operator, 1});
  }
  // The names are tested by compiling a small query: "A,B" with '+' is tried as "A,B+=%". The tree
  // is thrown away; only its success counts.
  plan.columns = wants_all ? "*" : JoinList(names, ',');
  // The list must be one that could stand before a column operator in a query.
  return wants_all || QueryExprCompile(plan.columns + request.column_operator + "=%",
                                       ProcessCharset(), 0, QuerySyntax::kFull);
}

// A word without a leading '$' is taken as a column's name, and its existence is not checked here.
// An empty word keeps the plan's own setting.
bool SettleMissingColumn(std::string_view word, SearchPlan& plan) {
  static constexpr std::array<std::pair<std::string_view, MissingColumn>, 4> kWords = {{
      {"$IGNORE", MissingColumn::kIgnored},
      {"$DUMMY", MissingColumn::kAllText},
      {"$DEFAULT", MissingColumn::kDefaultColumns},
      {"$ZERO", MissingColumn::kMatchesNothing},
  }};
  if (word.empty()) return true;
  if (word.front() != '$') {
    plan.missing_column = MissingColumn::kOtherColumn;
    plan.fallback_column = word;
    return true;
  }
  for (const auto& [known, meaning] : kWords) {
    if (EqualsIgnoringCase(word, known)) {
      plan.missing_column = meaning;
      return true;
    }
  }
  return Fail(ErrorCode::kBadRelevanceWord, word);
}

void SettleSortKeys(const char* sort, SearchPlan& plan) {
  plan.sort_keys = NormalSortKeys(sort);
  // Compared after normalizing, so the flag depends on the normalized keys and not on how the
  // request spelled them.
  plan.sorts_newest_first = plan.sort_keys == kNewestFirst;
}

// All the broader, or narrower, terms include the direct ones.
uint32_t SettledVariants(uint32_t variants) {
  constexpr uint32_t kKnownVariants = 0xEFFF;
  // Drops bit 12 and everything above bit 15: 0x11003 becomes 0x0003.
  variants &= kKnownVariants;
  if (variants & YKS_VARIANT_ALLBT) variants &= ~uint32_t{YKS_VARIANT_BT};
  if (variants & YKS_VARIANT_ALLNT) variants &= ~uint32_t{YKS_VARIANT_NT};
  return variants;
}

// The query is read in the request's charset, the statistics in the process's. Without a
// statistics text the plan holds none, which is no failure; a null after compiling is one.
bool CompileTexts(const tagYKS_RetrieveDBRec& request, SearchPlan& plan) {
  auto query =
      QueryExprCompile(request.query, request.charset, request.depth_limit, QuerySyntax::kFull);
  if (!query) return false;
  plan.query = std::move(*query);
  if (request.statistics == nullptr) return true;
  plan.statistics = AggregateExprCompile(request.statistics, ProcessCharset());
  return plan.statistics != nullptr;
}

// With no_limits the plan keeps the limits it came with.
void SettleLimits(const tagYKS_RetrieveDBRec& request, const tagYKS_ConfigInfo& config,
                  SearchPlan& plan) {
  if (request.no_limits) return;
  plan.watch.time_limit = config.time_limit;
  // A request can only tighten the server's time limit, and 0 on either side means none from
  // there: 60 against a requested 30 gives 30, against 90 stays 60, and 0 against 90 gives 90.
  if (request.time_limit != 0 &&
      (config.time_limit == 0 || config.time_limit > request.time_limit)) {
    plan.watch.time_limit = request.time_limit;
  }
  if (config.result_limit != 0) plan.result_limit = config.result_limit;
  if (request.extended_limit) {
    // The extended limit never lowers the limit: 1000 with an extended 500 stays 1000. A negative
    // one lifts it altogether, and must be caught before the cast makes it a large unsigned
    // number.
    plan.result_limit =
        config.extended_result_limit < 0
            ? kUnlimited
            : std::max(plan.result_limit, static_cast<uint32_t>(config.extended_result_limit));
  }
}

// A result can be run again only when the ring for that outlasts the history, and when it does not
// lean on another result, which may be gone by then.
void SettleHistoryMode(tagYKS_RetrieveDBRec& request, const SearchPlan& plan) {
  const bool can_run_again =
      plan.user.virtual_history > plan.user.history && plan.query.top->parsed.reference_count == 0;
  // Only a negative mode is replaced; the change reaches the caller's request too.
  if (request.history_mode < 0 && !can_run_again) request.history_mode = 1;
}

// Chooses between keeping every record, the best few, or the newest for now.
bool SettleExtent(tagYKS_RetrieveDBRec& request, SearchPlan& plan) {
  if (request.rank_sign != 0) {
    plan.harvest = request.rank_sign > 0 ? Harvest::kIds : Harvest::kWeights;
  }
  const bool needs_every_record = plan.statistics && AggregateExprHasColumn(*plan.statistics);
  // Statistics on a column, or a caller that takes the ids, need all the records, so top and the
  // plan's counts are left alone.
  if (needs_every_record || request.deliver_ids != nullptr) return true;

  // Must come before the lines below and before SortRequestOf, which all read top.
  if (LimitsRecords(request)) request.top = request.record_limit;
  plan.is_incremental = LimitsRecords(request) || (request.top != 0 && request.incremental);
  plan.wanted_count = request.wanted_count != 0 ? request.wanted_count : request.top;
  if (request.top == 0 || plan.sort_keys.empty()) return true;

  tagYKS_SortDBRec sort = SortRequestOf(request, plan.sort_keys.c_str());
  sort.sort_limit = 0;
  const int keys = SortSpecCheck(sort);
  // A positive result lets the search sort as it goes. Zero is no error but leaves the plan
  // without such a sort; a negative one fails the request.
  if (keys > 0) {
    plan.in_search_sort = sort;
    // Overrides the choice made from rank_sign above; a record_limit keeps that choice.
    if (request.record_limit == 0) plan.harvest = Harvest::kWeights;
  }
  return keys >= 0;
}

// At most one sign is taken off: "-freq" passes, while "--freq" and a bare "+" do not.
bool IsWordOrder(std::string_view order) {
  if (order.starts_with('+') || order.starts_with('-')) order.remove_prefix(1);
  return EqualsIgnoringCase(order, "HITS") || EqualsIgnoringCase(order, "FREQ") ||
         EqualsIgnoringCase(order, "NAME");
}

// A filter of one bare "%", however it is bracketed, restricts nothing.
bool LetsEverythingThrough(const QueryNode& top) {
  return top.parsed.op == OperatorCode::kTerm && top.parsed.function == FunctionCode::kNone &&
         !top.parsed.is_list && top.parsed.term.text == "%" && top.restrictions == Restrictions{};
}

void SettleOpenFileLimit(const tagYKS_ConfigInfo& config, SearchPlan& plan) {
  plan.open_file_limit =
      OpenFileLimitOf(Y_GetFileOpenLimit(), Y_MultithreadEnable() != 0, config.thread_divisor);
}

// A null name is looked up as an empty one.
bool LookUpUser(const char* name, SearchPlan& plan) {
  return YKF_GetUserDict(0, name != nullptr ? name : "", &plan.user);
}

// Through a view, the rights come from the view alone: the database's owner and public flag are
// not asked. The access token is looked up only when the object is not already open to the user.
ColumnSource SourceFor(const tagYKS_UserDict& user, const tagYKS_DatabaseDict& database,
                       const tagYKS_ViewDict* view) {
  ColumnSource source{.user = user.id, .group = user.group, .database = database.id};
  if (view != nullptr) {
    source.view = view->id;
    source.unrestricted = IsOpenToUser(user, view->owner, view->is_public) ||
                          YKF_CheckAccessToken(user.id, user.group, view->id, 0, 0);
  } else {
    source.unrestricted = IsOpenToUser(user, database.owner, database.is_public) ||
                          YKF_CheckAccessToken(user.id, user.group, 0, database.id, 0);
  }
  return source;
}

bool StartLexer(SearchContext& context) {
  const tagYKS_RetrieveDBRec& request = context.plan.request;
  tagYKS_WordParseEnv parse = context.database.parse;
  // The request's dictionary replaces the database's only where the database has one. The change
  // is made on a copy, so the context's database keeps its own.
  if (parse.dictionary != 0 && request.lexical_dictionary != 0) {
    parse.dictionary = request.lexical_dictionary;
  }
  if (!YKF_LexicalParseInit(&context.lexer, &parse)) return false;
  context.lexer.option = request.lexical_option;
  context.lexer.direction = request.cut_backward ? -1 : 1;
  return true;
}

}  // namespace

uint32_t OpenFileLimitOf(uint32_t files, bool runs_side_by_side, uint32_t divisor) {
  constexpr uint32_t kDefaultDivisor = 2;
  if (runs_side_by_side) files /= divisor != 0 ? divisor : kDefaultDivisor;
  // The floor comes after the division: 100 files with a divisor of 20 give 5, raised to 8.
  return std::max(files, kFewestOpenFiles);
}

tagYKS_SortDBRec SortRequestOf(const tagYKS_RetrieveDBRec& request, const char* keys) {
  return {.user = request.user,
          .threads = request.threads,
          .sort_limit = request.sort_limit,
          .top = request.top,
          .vector = request.vector,
          .keep_positions = request.keep_positions,
          .tolerate_missing = request.tolerate_missing,
          .lower_case = request.lower_case,
          .sort = keys,
          .collation = request.collation};
}

// The checks run left to right and stop at the first failure, by which time the request's column
// operator may already have been filled in.
bool SearchPlanBuild(tagYKS_RetrieveDBRec& request, SearchPlan& plan) {
  tagYKS_ConfigInfo config;
  if (!YKF_GetConfigInfo(&config) || !SettleColumns(request, plan) ||
      !SettleMissingColumn(TrimSpace(TextOf(request.relevance_word)), plan) ||
      !CompileTexts(request, plan) || !LookUpUser(request.user_name, plan)) {
    return false;
  }
  SettleSortKeys(request.sort, plan);
  SortMemoryBudgetSet(config.memory_megabytes, request.threads);
  SettleOpenFileLimit(config, plan);
  SettleLimits(request, config, plan);
  SettleHistoryMode(request, plan);
  if (!SettleExtent(request, plan)) return false;

  plan.catalog_stamp = config.catalog_stamp;
  // Copied after SettleExtent so that the plan sees the settled top, history mode and column
  // operator. The two changes below touch the plan's copy only.
  plan.request = request;
  plan.request.variants = SettledVariants(request.variants);
  if (request.no_limits) plan.request.frequent_percent = 0;
  return true;
}

bool SearchPlanBuild(const tagYKS_RetrieveDBWord& request, SearchPlan& plan) {
  tagYKS_ConfigInfo config;
  if (!YKF_GetConfigInfo(&config)) return false;
  const std::string_view order = TrimSpace(TextOf(request.order));
  if (!order.empty() && !IsWordOrder(order)) return Fail(ErrorCode::kBadArgument, request.order);
  auto query = QueryExprCompile(TextOf(request.query), request.charset, 0, QuerySyntax::kWords);
  if (!query || !LookUpUser(request.user_name, plan)) return false;

  plan.lists_words = true;
  plan.query = std::move(*query);
  // The sign stays on: "-freq" becomes "-FREQ".
  plan.sort_keys = ToUpper(order, ProcessCharset());
  SettleOpenFileLimit(config, plan);
  plan.watch.time_limit = config.time_limit;
  if (request.result_limit != 0) plan.result_limit = request.result_limit;
  plan.catalog_stamp = config.catalog_stamp;
  // Only these three fields are carried over; the rest of the plan's request stays as it was.
  plan.request.user = request.user;
  plan.request.user_name = request.user_name;
  plan.request.charset = request.charset;
  return true;
}

// No value means that the filter failed to compile, which callers must tell apart from a tree
// without a top.
std::optional<QueryTree> ViewFilterCompile(const tagYKS_ViewDict& view) {
  const std::string_view text = TrimSpace(FieldText(view.filter));
  if (text.empty()) return QueryTree{};
  auto filter = QueryExprCompile(text, ProcessCharset(), 0, QuerySyntax::kFull);
  if (filter && LetsEverythingThrough(*filter->top)) return QueryTree{};
  return filter;
}

std::optional<SearchContext> SearchContextBuild(const SearchPlan& plan,
                                                const tagYKS_DatabaseDict& database,
                                                const tagYKS_ViewDict* view) {
  if (database.is_unusable) {
    Fail(ErrorCode::kDatabaseUnusable, FieldText(database.name));
    return std::nullopt;
  }
  SearchContext context{.plan = plan,
                        .database = database,
                        .view = view,
                        .source = SourceFor(plan.user, database, view),
                        .thesaurus = std::string(TextOf(plan.request.thesaurus)),
                        .synonyms = std::string(TextOf(plan.request.synonyms)),
                        .antonyms = std::string(TextOf(plan.request.antonyms))};
  // Changes the context's own copy of the database entry, not the caller's.
  if (view != nullptr) context.database.is_public = view->is_public;
  if (!StartLexer(context)) return std::nullopt;
  return context;
}

}  // namespace kvo
