/*
 * Turns a node into one that answers from a bitmap of records, gathered from the index words that
 * lie in a range, match a pattern or stand in a list. The init functions turn the query's text
 * into keys and store them in the node's state. The first seek then runs the gathering, which adds
 * the records of each word to the bitmap, and later seeks read the bitmap alone. Where a column
 * marks its keys, whole values are indexed between marks beside the plain words, and a walk over a
 * range has to keep to one of the two kinds.
 */
#include "node/range_node.h"

#include <algorithm>

#include "compile/operand_text.h"
#include "compile/prepare.h"
#include "node/node_types.h"
#include "node/operands.h"

namespace kvo {
namespace {

constexpr uint32_t kWordsPerPoll = 20;

// A marked key lies between two marks, and so all of them sort before every other key.
constexpr char kKeyMark = '\x01';
// As an upper bound it ends a walk behind the last marked key; as a lower bound it starts one
// there.
constexpr char kAfterMarkedKeys[] = "\x02";

struct RangeBitmap {
  // What is to be gathered, as keys.
  std::optional<WordRange> range;
  std::optional<std::string> pattern;
  // Looked up as exact keys. Beside a pattern, they are the variants of its stem.
  std::vector<std::string> words;

  // Set only when the whole gathering has succeeded, so a half-filled bitmap is not searched. An
  // empty result counts as built too and is not gathered again.
  bool is_built = false;
  RecordBitmap bitmap;
};

// ---- Keys ----

bool MarksKeys(const QueryNode& node) {
  const tagYKS_ColumnDict& column = node.eval.column->dict;
  return IsStringType(column.type) && column.marks_keys;
}

bool IsMarkedKey(std::string_view key) { return key.starts_with(kKeyMark); }

// A query may be broken into lines anywhere, also within a string.
std::string WithoutLineBreaks(const QueryNode& node, std::string text) {
  if (node.parsed.has_carriage_return && IsStringType(node.eval.column->dict.type)) {
    std::erase_if(text, IsAsciiControl);
  }
  return text;
}

std::string PlainKey(const QueryNode& node, std::string_view text) {
  return WithoutLineBreaks(node, UnescapeOperand(text, node.eval.root->search.database.charset));
}

// Keeps a walk among the marked keys when its bounds are such, and else among the others.
bool MakeBoundKeys(QueryNode& node, WordRange& range) {
  // Marked keys are used if the index has one for each given bound, and plain keys otherwise; an
  // open bound fits either kind. A range from "a" to "c" runs from "\x01a\x01" to "\x01c\x01" when
  // the index has both, and from "a" to "c" when it lacks one.
  WordRange marked = range;
  for (const auto bound : {&WordRange::low, &WordRange::high}) {
    if (!(range.*bound)) continue;
    // This has to come before the bound is overwritten below, or the text would be unescaped
    // twice.
    marked.*bound = WholeValueKey(node, *(range.*bound));
    if (!(marked.*bound)) return false;
    range.*bound = PlainKey(node, *(range.*bound));
  }
  if (!MarksKeys(node)) return true;
  const auto is_marked = [](const auto& bound) { return !bound || IsMarkedKey(*bound); };
  if (is_marked(marked.low) && is_marked(marked.high)) {
    range = marked;
    if (!range.high) range.high = kAfterMarkedKeys;
  } else if (!range.low || range.low->empty()) {
    range.low = kAfterMarkedKeys;
  }
  return true;
}

// ---- Gathering ----

struct Gathering {
  QueryNode& node;
  tagYKS_INDEXDesc& index;
  RecordBitmap& bitmap;
  QueryNode& term;  // stands for each word in turn
  uint32_t word_count = 0;
};

// With bounds of a single record, say 42 to 42, further words can add nothing once the bitmap has
// it, so a walk may stop early.
bool IsComplete(const Gathering& gathering) {
  const RecordBounds& bounds = gathering.node.eval.bounds;
  return bounds.low == bounds.high && BitmapSeek(gathering.bitmap, bounds.high) == bounds.high;
}

void RangeBitmapSet(Gathering& gathering, RecordId record) {
  BitmapPageSet(BitmapPage(*gathering.node.eval.root, gathering.bitmap, record), record);
}

// Adds those records of a word that lie within the node's bounds. False means a failure or an
// interrupt, which is looked for at words 20, 40 and so on.
bool NodeWordPositions(Gathering& gathering, const tagYKS_INDEXInfo& info) {
  const EvaluationPart& eval = gathering.node.eval;
  if (++gathering.word_count % kWordsPerPoll == 0 && QueryCheckInterrupt(eval.root->search)) {
    return false;
  }
  // With bounds 100 to 200, a word whose records run from 300 to 900 is passed over without
  // reading its postings.
  if (info.record_count == 0 || info.highest_record < eval.bounds.low ||
      info.lowest_record > eval.bounds.high) {
    return true;
  }
  // The highest record is then the only one, and it has passed the test of the bounds, so no
  // cursor is needed.
  if (info.record_count == 1) {
    RangeBitmapSet(gathering, info.highest_record);
    return true;
  }
  QueryNode& term = gathering.term;
  QueryNodeReuseForWord(term, gathering.node, {});
  return TermNodeOpen(term, info, gathering.index, false) &&
         TermBitmapMark(term, gathering.bitmap, eval.bounds);
}

// Follows the index's walk from its first word.
bool GatherWalk(Gathering& gathering, const char* word, tagYKS_INDEXInfo& info,
                bool skips_marked_keys) {
  // `info` has to be the one filled for the first word, since each step refills it for the next.
  // An empty word is the regular end of the walk; null is a failure and leaves the loop towards
  // `false`.
  for (; word != nullptr; word = YKF_FindDBIndexNext(&gathering.index, &info)) {
    if (*word == '\0' || IsComplete(gathering)) return true;
    if (skips_marked_keys && *word == kKeyMark) continue;
    if (!NodeWordPositions(gathering, info)) return false;
  }
  return false;
}

bool GatherRange(Gathering& gathering, const WordRange& range) {
  const tagYKS_INDEXFindEx find = {.low = range.low ? range.low->c_str() : nullptr,
                                   .includes_low = range.includes_low,
                                   .high = range.high ? range.high->c_str() : nullptr,
                                   .includes_high = range.includes_high,
                                   .inside = range.is_inside};
  tagYKS_INDEXInfo info{};
  return GatherWalk(gathering, YKF_FindDBIndexFirstEx(&gathering.index, &find, &info), info, false);
}

bool GatherMatches(Gathering& gathering, const std::string& text, int32_t mode) {
  tagYKS_INDEXInfo info{};
  const char* first = YKF_FindDBIndexFirst(&gathering.index, text.c_str(), mode, &info);
  // A pattern that starts with a wildcard could also match the marked key of a whole value, so
  // those are skipped.
  if (mode == YKS_FIND_PATTERN)
    return GatherWalk(gathering, first, info, MarksKeys(gathering.node));
  // The word found is not looked at here: `info` starts zeroed, and a record count of 0 adds
  // nothing.
  return first != nullptr && NodeWordPositions(gathering, info);
}

bool RangeNodeBuild(QueryNode& node, RangeBitmap& state) {
  tagYKS_INDEXDesc* index = NodeIndexOpen(node);
  if (index == nullptr) return false;
  Gathering gathering{node, *index, state.bitmap, QueryNodeCloneForWord(node, {})};
  // Runs on each way out, also after a failed word, so that the term's cursor gives its index
  // object's memory back to the pool.
  const ScopeExit release([&] { gathering.term.state.Reset(); });
  if (state.range && !GatherRange(gathering, *state.range)) return false;
  if (state.pattern && !GatherMatches(gathering, *state.pattern, YKS_FIND_PATTERN)) return false;
  for (const std::string& word : state.words) {
    if (!GatherMatches(gathering, word, YKS_FIND_EXACT)) return false;
  }
  return state.is_built = true;
}

// ---- Inits ----

bool BecomeRange(QueryNode& node, RangeBitmap&& wanted) {
  // Opening the index here makes a failure show at the init and not at the first seek.
  if (NodeIndexOpen(node) == nullptr) return false;
  node.state.Emplace<RangeBitmap>() = std::move(wanted);
  node.eval.type = QueryNodeType::kRangeBitmap;
  // How many records there are is not known before the gathering.
  node.eval.estimate = kUnlimited;
  NodeIndexModeSet(node);
  if (node.parsed.weight != 0) NodeTableRegister(node);
  return true;
}

// The text of a pattern that is a text followed by '%' alone; empty for any other.
std::string PrefixText(std::string_view pattern, Charset charset) {
  // "ab%" and "ab%%" give "ab", while "a?", "a%b" and a lone "%" give an empty text. A text
  // without any wildcard comes back whole.
  std::string text;
  bool is_prefix = true;
  bool follows_wildcard = false;
  ForEachOperandChar(pattern, charset, [&](std::string_view character, bool is_escaped) {
    // Skipped before the other tests, so that a line break behind the '%' does not count as text
    // after a wildcard.
    if (IsAsciiControl(character.front())) return;
    if (!is_escaped && IsWildcard(character.front())) {
      is_prefix = is_prefix && character.front() == '%';
      follows_wildcard = true;
    } else {
      is_prefix = is_prefix && !follows_wildcard;
      text += character;
    }
  });
  return is_prefix ? text : std::string();
}

// The variants of a prefix are those of its text, as whole values: each matches the prefix followed
// by nothing. A pattern with a '?', or with text after a wildcard, has no such variants, since a
// value that is a variant of its text alone would not match it.
bool AddStemVariants(const QueryNode& node, std::string_view pattern,
                     std::vector<std::string>& words) {
  const SearchContext& search = node.eval.root->search;
  if (search.plan.request.variants == 0 || !IsStringType(node.eval.column->dict.type)) return true;
  const std::string stem = PrefixText(pattern, search.database.charset);
  if (stem.empty()) return true;
  // The variants are worked out on a copy, whose children they become, so the node itself keeps
  // its pattern.
  QueryNode& term = QueryNodeCloneForWord(node, stem);
  term.eval.variants_tried = 0;
  NodeIndexModeSet(term);
  if (!TermTextPrepare(term, true, stem, true)) return false;
  for (const QueryNode* variant : term.children) {
    const std::string& text = NodeSearchText(*variant);
    // The stem itself is left out, as the pattern finds it anyway.
    if (text != stem) words.push_back(PlainKey(node, text));
  }
  return true;
}

// The walk over what lies outside a range would meet every value's marked key.
bool BeyondMarkedKeysInit(QueryNode& node) {
  // BEYOND becomes all records except those of BETWEEN with the same bounds. The copy has to be
  // taken before the node is made an operator.
  QueryNode& between = QueryNodeClone(node);
  between.parsed.function = FunctionCode::kBetween;
  QueryNode& all = QueryNodeCloneForWord(node, {});
  NodeMakeOperator(node, OperatorCode::kNot, {&all, &between});
  return NodeMakeAllRecords(all) && QueryNodePrepare(node);
}

RecordId FindInBitmap(QueryNode& node, RecordId target, bool& ok) {
  RangeBitmap& state = node.state.As<RangeBitmap>();
  if (!state.is_built && !RangeNodeBuild(node, state)) return NodeFail(node, ok);
  const RecordId record = BitmapSeek(state.bitmap, target);
  if (node.eval.hits != nullptr) node.eval.hits->record = record;
  return record;
}

}  // namespace

// For "tea" this looks up "\x01tea\x01" and returns it if the index has it, else the plain "tea".
// No value means that the index could not be opened or searched, not that the word is missing. The
// marks are added after PlainKey, which may strip control characters.
std::optional<std::string> WholeValueKey(QueryNode& node, std::string_view text) {
  std::string key = PlainKey(node, text);
  if (!MarksKeys(node)) return key;
  tagYKS_INDEXDesc* index = NodeIndexOpen(node);
  if (index == nullptr) return std::nullopt;
  std::string marked = kKeyMark + key + kKeyMark;
  const char* found = YKF_FindDBIndexFirst(index, marked.c_str(), YKS_FIND_EXACT, nullptr);
  if (found == nullptr) return std::nullopt;
  return std::move(*found != '\0' ? marked : key);
}

// A column of neither numbers nor dates takes any text.
bool CompValueCheck(const QueryNode& node, std::string_view text) {
  const SearchContext& search = node.eval.root->search;
  if (HasSwitch(search, YKS_SWITCH_SKIP_VALUE_CHECK)) return true;
  const char* type = node.eval.column->dict.type;
  const std::string value(text);
  if (IsNumberType(type)) return YKF_ValidateNumber(value.c_str(), search.database.charset) > 0;
  tagYKS_Date date{};
  return !IsDateType(type) || YKF_ParseDate(value.c_str(), search.database.charset, &date) > 0;
}

bool RangeNodeInit(QueryNode& node, const WordRange& range) {
  // The bounds are tested as they were given, before MakeBoundKeys may put marks around them.
  if (range.low && !CompValueCheck(node, *range.low)) return false;
  if (range.high && !CompValueCheck(node, *range.high)) return false;
  RangeBitmap wanted{.range = range};
  return MakeBoundKeys(node, *wanted.range) && BecomeRange(node, std::move(wanted));
}

bool RangeNodeInitPattern(QueryNode& node, std::string_view pattern) {
  // Unlike a plain key, the pattern keeps its escapes, which tell a literal '%' from a wildcard.
  RangeBitmap wanted{.pattern = WithoutLineBreaks(node, std::string(pattern))};
  return AddStemVariants(node, pattern, wanted.words) && BecomeRange(node, std::move(wanted));
}

bool RangeNodeInitWords(QueryNode& node, const std::vector<std::string_view>& words) {
  RangeBitmap wanted;
  for (const std::string_view word : words) wanted.words.push_back(PlainKey(node, word));
  return BecomeRange(node, std::move(wanted));
}

// With kGreaterEqual as the lower relation, BETWEEN gives `includes_low` = (true == true) = true,
// and BEYOND gives (true == false) = false. With a strict relation, it is BEYOND that includes the
// bound.
WordRange BoundsFunctionRange(const ParsedPart& call, std::string low, std::string high) {
  const bool is_inside = call.function == FunctionCode::kBetween;
  // A square bracket puts its bound between the two, and so not beyond them.
  return {.low = std::move(low),
          .high = std::move(high),
          .includes_low = (call.lower == Relation::kGreaterEqual) == is_inside,
          .includes_high = (call.upper == Relation::kLessEqual) == is_inside,
          .is_inside = is_inside};
}

bool BoundsFunctionInit(QueryNode& node) {
  const ParsedPart& call = node.parsed;
  // The BETWEEN copy made by BeyondMarkedKeysInit does not pass this test, so the rewriting cannot
  // repeat itself.
  if (call.function != FunctionCode::kBetween && MarksKeys(node)) {
    return BeyondMarkedKeysInit(node);
  }
  return RangeNodeInit(node, BoundsFunctionRange(call, call.operand.text, call.argument.text));
}

RecordId RangeNodeNext(QueryNode& node, bool& ok) { return OperatorNext<FindInBitmap>(node, ok); }

RecordId RangeNodeSeek(QueryNode& node, RecordId target, bool& ok) {
  return OperatorSeek<FindInBitmap>(node, target, ok);
}

}  // namespace kvo
