// RANGE: the numbers written in a text, which its index holds as words.
#include <algorithm>
#include <compare>

#include "compile/prepare.h"
#include "node/index_walk.h"
#include "node/node_types.h"
#include "node/term_list.h"

namespace kvo {
namespace {

// The whole part tells large numbers apart where the value cannot.
struct Number {
  uint64_t whole = 0;
  double value = 0;

  auto operator<=>(const Number&) const = default;
};

std::optional<Number> ReadNumber(std::string_view text, Charset charset) {
  Number number;
  const size_t used =
      Y_GetGeneralValue(text.data(), KitLength(text), charset, &number.whole, &number.value);
  if (used == 0 || used != text.size()) return std::nullopt;
  return number;
}

// A number is taken when it stands in both relations; either may be none.
struct NumberTest {
  Relation lower = Relation::kNone;
  Number low;
  Relation upper = Relation::kNone;
  Number high;
};

// The words that go on as `zero` does, with any digit in place of its last character, lie together
// in the index.
bool CollectNumbersFrom(TermList& terms, const std::string& zero, size_t digit_size,
                        const NumberTest& test) {
  const SearchContext& search = terms.node.eval.root->search;
  const Charset charset = search.database.charset;
  const std::string_view lead = std::string_view(zero).substr(0, zero.size() - digit_size);
  const auto take = [&](std::string_view word, const tagYKS_INDEXInfo& info) {
    if (word.size() <= lead.size() || !word.starts_with(lead)) return WalkStep::kDone;
    const std::string_view digit = CharAt(word, lead.size(), charset);
    if (digit.size() != digit_size || !Y_IsDigital(digit.data(), KitLength(digit), charset)) {
      return WalkStep::kDone;
    }
    const std::optional<Number> number = ReadNumber(word, charset);
    const bool is_taken =
        number && Holds(*number, test.lower, test.low) && Holds(*number, test.upper, test.high);
    return GoOnIf(!is_taken || NodeTermListAdd(terms, word, info));
  };
  StepPoll poll{search.plan.watch};
  const tagYKS_INDEXFindEx range{.low = zero.c_str(), .includes_low = 1, .inside = 1};
  return WalkIndex(terms.index, range, poll, take);
}

// In ASCII and in full-width digits.
bool CollectNumbers(TermList& terms, const char* zero, const NumberTest& test) {
  if (!CollectNumbersFrom(terms, zero, 1, test)) return false;
  const Charset charset = terms.node.eval.root->search.database.charset;
  char digit[Y_CHAR_SIZE];
  char wide[2 * Y_CHAR_SIZE];
  return Y_AsciiToChineseStr(zero, wide, sizeof wide, charset) == 0 || terms.index.is_numeric ||
         CollectNumbersFrom(terms, wide, Y_AsciiToChinese('0', digit, charset), test);
}

// Makes the node an OR over the numbers that pass, still to be prepared.
bool BecomeNumbers(QueryNode& node, const NumberTest& test, bool with_bare_fractions) {
  tagYKS_INDEXDesc* index = NodeIndexOpen(node);
  if (index == nullptr) return false;
  TermList terms{node, *index};
  return CollectNumbers(terms, "0", test) &&
         (!with_bare_fractions || index->is_numeric || CollectNumbers(terms, ".0", test)) &&
         NodeChildrenFlatten(terms);
}

// The same relation, seen from its other side.
Relation Mirrored(Relation relation) {
  switch (relation) {
    case Relation::kLess:
      return Relation::kGreater;
    case Relation::kLessEqual:
      return Relation::kGreaterEqual;
    case Relation::kGreaterEqual:
      return Relation::kLessEqual;
    default:
      return Relation::kLess;
  }
}

bool NumericRangeInit(QueryNode& node) {
  const ParsedPart& parsed = node.parsed;
  const Charset charset = node.eval.root->search.database.charset;
  const std::optional<Number> first = ReadNumber(parsed.operand.text, charset);
  const std::optional<Number> second = ReadNumber(parsed.argument.text, charset);
  if (!first || !second) {
    return Fail(ErrorCode::kBadFunctionArgument,
                AsPrompt((first ? parsed.argument : parsed.operand).text, charset));
  }
  const NumberTest test =
      *first <= *second
          ? NumberTest{parsed.lower, *first, parsed.upper, *second}
          : NumberTest{Mirrored(parsed.upper), *second, Mirrored(parsed.lower), *first};
  return BecomeNumbers(node, test, false) && QueryNodePrepare(node);
}

// Chinese writes "per cent" before the number.
std::string_view WithoutPercentPrefix(std::string_view value, Charset charset) {
  std::string_view prefix;
  if (charset == Y_CHARSET_GB18030) prefix = "\xB0\xD9\xB7\xD6\xD6\xAE";
  if (charset == Y_CHARSET_BIG5) prefix = "\xA6\xCA\xA4\xC0\xA4\xA7";
  if (charset == Y_CHARSET_UTF8) prefix = "\xE7\x99\xBE\xE5\x88\x86\xE4\xB9\x8B";
  return value.starts_with(prefix) ? value.substr(prefix.size()) : value;
}

// A phrase and a number in one sentence. A value that is no number can only be equal.
bool NumericCompareInit(QueryNode& node) {
  const ParsedPart& parsed = node.parsed;
  const Charset charset = node.eval.root->search.database.charset;
  const std::optional<Number> number =
      ReadNumber(WithoutPercentPrefix(parsed.argument.text, charset), charset);

  QueryNode& phrase = QueryNodeCloneForWord(node, parsed.operand.text);
  phrase.eval.type = QueryNodeType::kPhrase;
  if (!QueryNodePrepare(phrase)) return false;
  node.children = {&phrase};
  if (phrase.eval.current == kNoRecord || (!number && parsed.lower != Relation::kEqual)) {
    NodeMakeEmpty(node);
    return true;
  }

  QueryNode& value = QueryNodeCloneForWord(node, parsed.argument.text);
  value.eval.type = QueryNodeType::kPhrase;
  if (number && !BecomeNumbers(value, {parsed.lower, *number}, number->whole == 0)) return false;
  node.children.push_back(&value);
  node.eval.type = QueryNodeType::kAnd;
  node.restrictions = {.sentence = {.is_set = true}};
  node.parsed.weight = std::min(parsed.weight, 1u);  // its operands have it already
  return YKF_and_Init(node);
}

}  // namespace

bool NumericNodeInit(QueryNode& node) {
  NodeIndexModeSet(node);
  return node.parsed.upper != Relation::kNone ? NumericRangeInit(node) : NumericCompareInit(node);
}

}  // namespace kvo
