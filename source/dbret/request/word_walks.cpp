#include "request/word_walks.h"

#include <algorithm>
#include <unordered_set>

#include "compile/operand_text.h"
#include "node/cognate_dict.h"
#include "node/index_walk.h"
#include "node/range_node.h"
#include "request/database_search.h"
#include "syntax/parser.h"

namespace kvo {
namespace {

constexpr int32_t kBadLowerBracketMark = 403;
constexpr int32_t kBadUpperBracketMark = 404;
constexpr int32_t kEmptyItemMark = 405;
constexpr int32_t kOpenRangeMark = 406;
constexpr uint32_t kMaxSuggestions = 100;

// ---- Taking index words ----

struct ColumnWalk {
  const SearchContext& context;
  const tagYKS_ColumnDict& column;
  const QueryNode& term;
  WordList& list;
  Charset charset = context.database.charset;
  StepPoll poll{context.plan.watch};
  IndexHandle index{};
  IndexHandle forms_index{};  // for looking up marked forms in the middle of a walk
  // Forms are met again after their plain word, and words again where a list's items overlap.
  bool may_repeat = false;
  std::unordered_set<uint32_t> met_words{};
  uint32_t wanted = kUnlimited;  // words still to be taken
};

bool WordCountFilter(const Restrictions& asked, const tagYKS_INDEXInfo& info) {
  return Holds(info.record_count, asked.record_count.relation, asked.record_count.value) &&
         Holds<uint64_t>(info.total_count, asked.total_count.relation, asked.total_count.value);
}

bool MarksKeys(const tagYKS_ColumnDict& column) {
  return column.marked_forms == 0 && column.marks_keys && IsStringType(column.type);
}

// A marked form is listed without its marks, and with the last of them as its attribute.
WalkStep TakeWord(ColumnWalk& walk, std::string_view word, const tagYKS_INDEXInfo& info) {
  if (!WordCountFilter(walk.term.restrictions, info) ||
      (walk.may_repeat && !walk.met_words.insert(info.word_number).second)) {
    return WalkStep::kGoOn;
  }
  const char mark = walk.forms_index ? FormMarkOf(word) : '\0';
  if (mark != '\0') word.remove_suffix(1);
  if (mark != '\0' && MarksKeys(walk.column) && word.starts_with('\x01')) word.remove_prefix(1);
  HistTerm term{std::string(word), info.record_count, info.total_count,
                static_cast<uint16_t>(mark)};
  if (!WordListInsert(walk.list, std::move(term), walk.charset)) return WalkStep::kFailed;
  return --walk.wanted == 0 ? WalkStep::kDone : WalkStep::kGoOn;
}

// Takes the marked forms of a plain word, which need not match what the word did.
WalkStep WordIndexWalk(ColumnWalk& walk, std::string_view plain) {
  const std::string pattern = EscapeOperand(plain, walk.charset) + '?';
  const auto take = [&](std::string_view word, const tagYKS_INDEXInfo& info) {
    return FormMarkOf(word) != '\0' ? TakeWord(walk, word, info) : WalkStep::kGoOn;
  };
  if (!WalkIndex(*walk.forms_index, WordsLike{pattern.c_str()}, walk.poll, take)) {
    return WalkStep::kFailed;
  }
  return walk.wanted == 0 ? WalkStep::kDone : WalkStep::kGoOn;
}

template <typename Words>
bool TakeWords(ColumnWalk& walk, const Words& words) {
  const auto take = [&](std::string_view word, const tagYKS_INDEXInfo& info) {
    const WalkStep step = TakeWord(walk, word, info);
    const bool may_have_forms = walk.forms_index && FormMarkOf(word) == '\0';
    return step == WalkStep::kGoOn && may_have_forms ? WordIndexWalk(walk, word) : step;
  };
  return WalkIndex(*walk.index, words, walk.poll, take);
}

// ---- Terms ----

bool WordRelationWalk(ColumnWalk& walk, Relation relation, const std::string& text) {
  if (relation == Relation::kEqual) return TakeWords(walk, WordsLike{text.c_str()});
  const std::string bound = UnescapeOperand(text, walk.charset);
  const bool is_upper = relation == Relation::kLess || relation == Relation::kLessEqual;
  const bool is_lower = relation == Relation::kGreater || relation == Relation::kGreaterEqual;
  return TakeWords(walk, tagYKS_INDEXFindEx{.low = is_upper ? nullptr : bound.c_str(),
                                            .includes_low = relation == Relation::kGreaterEqual,
                                            .high = is_lower ? nullptr : bound.c_str(),
                                            .includes_high = relation == Relation::kLessEqual,
                                            .inside = relation != Relation::kNotEqual});
}

bool WalkItem(ColumnWalk& walk, const std::string& item) {
  const size_t joint = item.find(kBoundSeparator);
  if (item.empty() || joint == 0) return FailAtMark(ErrorCode::kInternal, kEmptyItemMark);
  if (joint == std::string::npos) return WordRelationWalk(walk, Relation::kEqual, item);
  const std::string low = UnescapeOperand(item.substr(0, joint), walk.charset);
  const std::string high = UnescapeOperand(item.substr(joint + 1), walk.charset);
  if (high.empty()) return FailAtMark(ErrorCode::kInternal, kOpenRangeMark);
  return TakeWords(walk, tagYKS_INDEXFindEx{low.c_str(), 1, high.c_str(), 1, 1});
}

bool WordListWalk(ColumnWalk& walk, const std::string& items) {
  walk.may_repeat = true;
  for (size_t start = 0; start <= items.size();) {
    const size_t end = std::min(items.find(kItemSeparator, start), items.size());
    if (!WalkItem(walk, items.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

// ---- Functions ----

std::string ValueOf(const NodeText& written, Charset charset) {
  return UnescapeOperand(OperandTextConvert(written.text, charset), charset);
}

// BETWEEN and BEYOND.
bool WordNumberRangeWalk(ColumnWalk& walk) {
  const ParsedPart& call = walk.term.parsed;
  if (IsPositionalType(walk.column.type)) return Fail(ErrorCode::kWrongIndexKind);
  if (call.lower != Relation::kGreater && call.lower != Relation::kGreaterEqual) {
    return FailAtMark(ErrorCode::kInternal, kBadLowerBracketMark);
  }
  if (call.upper != Relation::kLess && call.upper != Relation::kLessEqual) {
    return FailAtMark(ErrorCode::kInternal, kBadUpperBracketMark);
  }
  const WordRange range = BoundsFunctionRange(call, ValueOf(call.operand, walk.charset),
                                               ValueOf(call.argument, walk.charset));
  return TakeWords(walk, tagYKS_INDEXFindEx{.low = range.low->c_str(),
                                            .includes_low = range.includes_low,
                                            .high = range.high->c_str(),
                                            .includes_high = range.includes_high,
                                            .inside = range.is_inside});
}

// NEAR: so many words from the operand on.
bool WordValueRangeWalk(ColumnWalk& walk) {
  const ParsedPart& call = walk.term.parsed;
  const std::optional<uint32_t> count = WholeNumber(call.argument.text, 1);
  if (!count) return Fail(ErrorCode::kBadFunctionArgument, call.argument.text);
  walk.wanted = *count;
  return TakeWords(walk, WordsFrom(ValueOf(call.operand, walk.charset).c_str()));
}

std::optional<std::vector<CognateWord>> RelatedWords(CognateDict& dict, const ParsedPart& call,
                                                     bool wants_levels, Watch& watch) {
  const std::string word = OperandTextConvert(call.operand.text, dict.charset);
  return CognateDictGetWords(dict, {call.function, word, wants_levels}, watch);
}

bool WalkRelatedWords(ColumnWalk& walk) {
  const ParsedPart& call = walk.term.parsed;
  if (!IsPositionalType(walk.column.type) && !IsStringType(walk.column.type)) {
    return Fail(ErrorCode::kWrongIndexKind);
  }
  const auto dict =
      CognateDictOpen(call.argument.text, DictionaryKindOf(call.function), walk.charset);
  if (!dict) return false;
  const auto related = RelatedWords(*dict, call, false, walk.poll.watch);
  walk.may_repeat = true;
  return related && std::all_of(related->begin(), related->end(), [&](const CognateWord& word) {
           return TakeWords(walk, WordsLike{word.text.c_str(), YKS_FIND_EXACT});
         });
}

bool WordFunctionRun(ColumnWalk& walk, Relation relation) {
  const FunctionCode function = walk.term.parsed.function;
  if (relation != Relation::kEqual) return Fail(ErrorCode::kBadWordQuery);
  if (IsDictionaryFunction(function)) return WalkRelatedWords(walk);
  if (function == FunctionCode::kNear) return WordValueRangeWalk(walk);
  if (function == FunctionCode::kBetween || function == FunctionCode::kBeyond) {
    return WordNumberRangeWalk(walk);
  }
  return Fail(ErrorCode::kBadWordFunction);
}

// ---- Stored values ----

int Y_CALLBACK KeepIds(void* argument, uint32_t, uint32_t, const uint32_t* ids, uint32_t count) {
  return Guarded(0, [&] {
    auto& kept = *static_cast<std::vector<RecordId>*>(argument);
    kept.insert(kept.end(), ids, ids + count);
    return 1;
  });
}

bool IsUnreadableRecord(int32_t error) {
  return error == YKE_NO_VALUE || error == YKE_RECORD_LOCKED || error == YKE_RECORD_WITHHELD ||
         error == YKE_RECORD_PENDING;
}

// Each of the several values of a string column is a word.
bool WordColumnVisit(const tagYKS_DATAColumn& value, Charset charset, WordList& list) {
  if (!value.is_present) return true;
  for (std::string& text : SplitList({value.value, value.length}, "\r", charset)) {
    if (!WordListInsert(list, {std::move(text), 1, 1}, charset)) return false;
  }
  return true;
}

}  // namespace

bool WordColumnWalk(const SearchContext& context, const tagYKS_ColumnDict& column,
                    Relation relation, const QueryNode& term, WordList& list) {
  ColumnWalk walk{context, column, term, list};
  walk.index.reset(YKF_OpenDBIndex(context.database.id, column.id));
  if (!walk.index) return false;
  walk.index->user = context.plan.user.id;
  if (column.marked_forms != 0 || MarksKeys(column)) {
    walk.forms_index.reset(YKF_OpenDBIndex(context.database.id, column.id));
    if (!walk.forms_index) return false;
    walk.may_repeat = true;
  }
  const ParsedPart& parsed = term.parsed;
  if (parsed.function != FunctionCode::kNone) return WordFunctionRun(walk, relation);
  if (parsed.term.text.empty() || (parsed.is_list && relation != Relation::kEqual)) {
    return Fail(ErrorCode::kBadWordQuery);
  }
  if (parsed.is_list)
    return WordListWalk(walk, OperandRangeConvert(parsed.term.text, walk.charset));
  return WordRelationWalk(walk, relation, OperandTextConvert(parsed.term.text, walk.charset));
}

bool WordLexiconWalk(const SearchContext& context, const QueryNode& term, WordList& list) {
  const tagYKS_DatabaseDict& database = context.database;
  if (term.parsed.term.text.empty()) return Fail(ErrorCode::kBadWordQuery);
  const Owned<tagYKS_LEXICON, YKF_CloseLexicon> lexicon(
      YKF_OpenLexicon(database.name, database.owner_name));
  if (!lexicon) return false;
  const std::string pattern = OperandTextConvert(term.parsed.term.text, database.charset);
  uint32_t wanted = database.kind == YKS_KIND_SUGGESTIONS ? kMaxSuggestions : kUnlimited;
  StepPoll poll{context.plan.watch};
  for (const char* word = YKF_FindLexiconFirst(lexicon.get(), pattern.c_str());
       word != nullptr && !MustStop(poll); word = YKF_FindLexiconNext(lexicon.get())) {
    if (*word == '\0' || wanted-- == 0) return true;
    if (!WordListInsert(list, {word}, database.charset)) return false;
  }
  return false;
}

bool WordDictionaryWalk(QueryTree& query, WordList& list) {
  const ParsedPart& call = query.top->parsed;
  const auto dict =
      CognateDictOpen(call.argument.text, DictionaryKindOf(call.function), kNoCharset);
  if (!dict || !ExprTreeChangeCharset(query, dict->charset)) return false;
  WordListInit(list, dict->charset, false);
  const auto related = RelatedWords(*dict, call, true, list.plan.watch);
  return related && std::all_of(related->begin(), related->end(), [&](const CognateWord& word) {
           return WordListInsert(list, {.text = word.text, .attribute = word.level}, dict->charset);
         });
}

bool WordValuesWalk(SearchPlan& plan, SearchContext& context, const tagYKS_ColumnDict& column,
                    WordList& list) {
  std::vector<RecordId> ids;
  plan.harvest = Harvest::kIds;
  plan.request.deliver_ids = KeepIds;
  plan.request.deliver_argument = &ids;
  if (!DatabaseSearchRun(context)) return false;
  std::sort(ids.begin(), ids.end());

  const DataHandle data(YKF_OpenDBData(context.database.id));
  const tagYKS_DATACtrl control{
      .user = plan.user.id, .group = plan.user.group, .value_marker = "\r", .as_text = 1};
  if (!data || !YKF_SetDBDataParams(data.get(), &control, &column.id, 1)) return false;
  StepPoll poll{plan.watch};
  return std::all_of(ids.begin(), ids.end(), [&](RecordId id) {
    if (MustStop(poll)) return false;
    const tagYKS_DATARecord* record = YKF_GetDBDataRecord(data.get(), id);
    if (record == nullptr) return IsUnreadableRecord(Y_GetLastError());
    return WordColumnVisit(record->columns[0], context.database.charset, list);
  });
}

}  // namespace kvo
