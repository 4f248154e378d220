// A term of the query becomes the node that its function, its list or its words call for.
#include <string>
#include <vector>

#include "compile/operand_text.h"
#include "compile/term_bind.h"
#include "node/node_types.h"
#include "node/range_node.h"

namespace kvo {
namespace {

// A longer list of whole values is gathered into one bitmap.
constexpr size_t kMostSeparateItems = 64;

Charset CharsetOf(const QueryNode& node) { return node.eval.root->search.database.charset; }

// Neither separator can be part of a longer character.
std::vector<std::string_view> ListItems(std::string_view list) {
  // The items are views into `list`, whose text must outlive them. Empty items are passed over, so
  // two separators in a row, or one at either end, add nothing.
  std::vector<std::string_view> items;
  for (size_t start = 0; start < list.size();) {
    const size_t end = std::min(list.find(kItemSeparator, start), list.size());
    if (end > start) items.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

bool WordOrPeriodInit(QueryNode& node) {
  // A date index takes the text as a pattern for a range of dates; in every other mode it is a
  // phrase.
  if (node.eval.index_mode != IndexMode::kDate) return PhraseNodeInit(node);
  return RangeNodeInitPattern(node, NodeSearchText(node));
}

bool ListItemInit(QueryNode& node) {
  const std::string item = node.eval.word;
  const size_t separator = item.find(kBoundSeparator);
  if (separator == item.npos) {
    // An item without a wildcard is not to be expanded, so its variants are closed before the
    // init. One with a wildcard keeps them open, and one of nothing but wildcards takes in all
    // records.
    if (!WordHasWildcard(item, CharsetOf(node))) node.eval.variants_tried = kNoMoreVariants;
    return WildcardOnlyText(item) ? NodeMakeAllRecords(node) : WordOrPeriodInit(node);
  }
  // The first separator divides the item, so a later one stays in the upper bound. A positional
  // index refuses the range.
  const WordRange range{.low = item.substr(0, separator), .high = item.substr(separator + 1)};
  if (node.eval.index_mode != IndexMode::kPositional) return RangeNodeInit(node, range);
  return Fail(ErrorCode::kRangeOnText,
              AsPrompt(*range.low + " TO " + *range.high, CharsetOf(node)));
}

bool ListInit(QueryNode& node) {
  const std::vector<std::string_view> items = ListItems(node.parsed.term.text);
  // The limit counts ranges and wildcard items too. Of 70 items on a plain index, two of them
  // ranges and one with a wildcard, 67 share one node and three get their own, which makes four
  // alternatives; 64 items would make 64.
  const bool gathers =
      items.size() > kMostSeparateItems && node.eval.index_mode == IndexMode::kPlain;
  std::vector<std::string_view> values;
  std::vector<QueryNode*> alternatives;
  for (const std::string_view item : items) {
    const bool is_value =
        item.find(kBoundSeparator) == item.npos && !WordHasWildcard(item, CharsetOf(node));
    if (gathers && is_value) {
      values.push_back(item);
      continue;
    }
    alternatives.push_back(&QueryNodeCloneForWord(node, item));
    if (!ListItemInit(*alternatives.back())) return false;
  }
  // The gathered values still point into the node's term text, so that text must not change before
  // this. The node that carries them has no word of its own.
  if (!values.empty()) {
    alternatives.push_back(&QueryNodeCloneForWord(node, {}));
    if (!RangeNodeInitWords(*alternatives.back(), values)) return false;
  }
  NodeMakeAlternatives(node, std::move(alternatives));
  return QueryNodePrepare(node);
}

bool PlainWordInit(QueryNode& node) {
  return node.parsed.is_list ? ListInit(node) : WordOrPeriodInit(node);
}

// Goes straight to a term with the unescaped operand, past the phrase or date pattern that a plain
// word becomes.
bool ExactWordInit(QueryNode& node) {
  node.eval.word = UnescapeOperand(node.parsed.operand.text, CharsetOf(node));
  node.eval.type = QueryNodeType::kTerm;
  return TermNodeInit(node);
}

bool HasOperand(const QueryNode& node, std::string_view function) {
  return !node.parsed.operand.text.empty() || Fail(ErrorCode::kBadFunctionArgument, function);
}

bool BoundsInit(QueryNode& node) {
  constexpr std::string_view kName = "BEYOND/BETWEEN";
  if (!HasOperand(node, kName)) return false;
  if (node.parsed.argument.text.empty()) return Fail(ErrorCode::kBadFunctionArgument, kName);
  if (node.eval.index_mode == IndexMode::kPositional)
    return Fail(ErrorCode::kWrongIndexKind, kName);
  return BoundsFunctionInit(node);
}

bool FunctionInit(QueryNode& node) {
  switch (node.parsed.function) {
    case FunctionCode::kNone:
      return PlainWordInit(node);
    case FunctionCode::kBetween:
    case FunctionCode::kBeyond:
      return BoundsInit(node);
    case FunctionCode::kInclude:
      // The type is only a first setting: without an argument, YKF_include_Init turns the node
      // into a phrase.
      node.eval.type = QueryNodeType::kInclude;
      return HasOperand(node, "INCLUDE") && YKF_include_Init(node);
    case FunctionCode::kExact:
      return HasOperand(node, "EXACT") && ExactWordInit(node);
    case FunctionCode::kRange:
      return NumericNodeInit(node);
    case FunctionCode::kLike:
      node.eval.type = QueryNodeType::kLike;
      return HasOperand(node, "LIKE") && YKF_like_Init(node);
    case FunctionCode::kData:
      return FilterNodeInit(node);
    case FunctionCode::kNear:
      return YKF_near_Init(node);
    case FunctionCode::kSpell:
      return DictWordExpand(node);
    default:
      // Every code without a case above ends here, so a new function that lacks one is taken for a
      // dictionary function.
      return HasOperand(node, "FUNCTIONs about DICT") && DictionaryFunctionInit(node);
  }
}

}  // namespace

// All-wildcard terms and references to earlier results need no column, so they are settled before
// the test for one. The index mode must be set before FunctionInit, since lists, periods and
// bounds choose their way by it.
bool LeafNodeInit(QueryNode& node) {
  if (IsAllWildcardTerm(node)) return NodeMakeAllRecords(node);
  if (node.parsed.result_reference != kNoResult) return HistRefNodeInit(node);
  if (node.eval.column == nullptr) return Fail(ErrorCode::kInternal, "LeafNodeInit");
  NodeNormaliseTexts(node);
  NodeIndexModeSet(node);
  if (node.eval.index_mode == IndexMode::kBinary && node.parsed.function != FunctionCode::kData) {
    return Fail(ErrorCode::kBinaryNeedsData, FieldText(node.eval.column->dict.name));
  }
  return FunctionInit(node);
}

}  // namespace kvo
