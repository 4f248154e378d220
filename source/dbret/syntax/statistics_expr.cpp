/*
 * Compiles a statistics expression, such as "SUM(a)/COUNT(*), 2", into a binary tree of
 * AggregateNode by recursive descent. NextToken keeps one token of lookahead in the shared
 * AggregateParseState; a parsing function expects its first token there and leaves the one after
 * its own part. AggregateParseLevel goes down from lists through sums and products to single
 * operands, and brackets lead back to the top. Failures come back as false, and
 * AggregateExprCompile turns them into a null pointer.
 */
#include "syntax/statistics_expr.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "base/error.h"

namespace kvo {
namespace {

// Limits recursion while parsing: each open bracket costs six nested calls, namely four levels of
// AggregateParseLevel, AggregateParsePrimary and ParseParentheses.
constexpr uint32_t kMaxParentheses = 128;
// Of the tree, and of a run of signs. Evaluating and freeing recurse once for each level.
constexpr uint32_t kMaxDepth = 512;
constexpr size_t kMaxNumberLength = 60;

// The operators stand in order of precedence, the tightest first.
enum class AggregateToken : uint8_t { kOperand = 1, kProduct, kSum, kList, kOpen, kClose, kEnd };

struct AggregateParseState {
  // A view, as `word` is, so the caller's text has to outlive the parse.
  std::string_view text;
  Charset charset = kNoCharset;
  size_t at = 0;
  // Brackets open at the moment. NextToken refuses a comma while this is not 0.
  uint32_t parentheses = 0;

  size_t token_start = 0;
  AggregateToken token = AggregateToken::kEnd;
  AggregateOperator op = AggregateOperator::kOperand;
  AggregateFunction function = AggregateFunction::kNumber;
  std::string_view word{};  // a number, or a function's column

  char Peek() const { return CharOrZero(text, at); }
  void SkipSpace() { at = SkipSpaceFrom(text, at); }
  // Moves past `c` and the white space after it, if it is next.
  bool Accept(char c) { return AcceptAt(text, at, c); }
  // The prompt runs from the current token to the end of the text. The result is false, so callers
  // can return it directly or put it after ||.
  bool Refuse(ErrorCode code) const {
    return Fail(code, AsPrompt(text.substr(token_start), charset));
  }
};

// ---- Tokens ----

struct Sign {
  char symbol;
  AggregateToken token;
  AggregateOperator op = AggregateOperator::kOperand;
};

const Sign* FindSign(char c) {
  // Round and square brackets give the same tokens here, while ScanCall takes round ones only. The
  // zero entry makes the end of the text a sign too, which also stops ScanWord there.
  static constexpr Sign kSigns[] = {
      {'*', AggregateToken::kProduct, AggregateOperator::kMultiply},
      {'/', AggregateToken::kProduct, AggregateOperator::kDivide},
      {'%', AggregateToken::kProduct, AggregateOperator::kRemainder},
      {'+', AggregateToken::kSum, AggregateOperator::kAdd},
      {'-', AggregateToken::kSum, AggregateOperator::kSubtract},
      {',', AggregateToken::kList, AggregateOperator::kList},
      {'(', AggregateToken::kOpen},
      {'[', AggregateToken::kOpen},
      {')', AggregateToken::kClose},
      {']', AggregateToken::kClose},
      {'\0', AggregateToken::kEnd},
  };
  for (const Sign& sign : kSigns) {
    if (sign.symbol == c) return &sign;
  }
  return nullptr;
}

// kNumber for any other word.
AggregateFunction AggregateKeywordFind(std::string_view word) {
  // The place in the list is cast to the enum, so the order matters: AVG is 1 and COUNT is 5.
  uint8_t code = 0;
  for (const std::string_view keyword : {"AVG", "MAX", "MIN", "SUM", "COUNT"}) {
    ++code;
    if (EqualsIgnoringCase(word, keyword)) return static_cast<AggregateFunction>(code);
  }
  return AggregateFunction::kNumber;
}

// Succeeds with an empty word when a sign or white space comes first; ScanCall relies on that for
// the '*' of COUNT(*).
bool ScanWord(AggregateParseState& state) {
  const size_t start = state.at;
  while (!IsAsciiSpace(state.Peek()) && FindSign(state.Peek()) == nullptr) {
    if (IsAsciiControl(state.Peek())) {
      // Moves the start of the token so that the prompt begins at the offending character.
      state.token_start = state.at;
      return state.Refuse(ErrorCode::kControlCharacter);
    }
    state.at += CharLength(state.text, state.at, state.charset);
  }
  state.word = state.text.substr(start, state.at - start);
  return true;
}

bool ScanCall(AggregateParseState& state) {
  // No white space is skipped before this, so "SUM(a)" is a call and "SUM (a)" is refused, as is a
  // function's name alone.
  if (!state.Accept('(')) return state.Refuse(ErrorCode::kBadFunctionCall);
  if (!ScanWord(state)) return false;
  // COUNT takes nothing but '*', and the others need a column. A column's name ends at the first
  // sign, so "SUM(a-b)" fails at the '-' where ')' is due.
  const bool has_argument = state.function == AggregateFunction::kCount
                                ? state.word.empty() && state.Accept('*')
                                : !state.word.empty();
  state.SkipSpace();
  return (has_argument && state.Accept(')')) || state.Refuse(ErrorCode::kBadFunctionCall);
}

bool NextToken(AggregateParseState& state) {
  state.SkipSpace();
  state.token_start = state.at;
  if (const Sign* sign = FindSign(state.Peek())) {
    state.token = sign->token;
    state.op = sign->op;
    // The end is not stepped over, so a further call gives kEnd again. AggregateExprCompile makes
    // such a call for an empty text.
    if (state.token != AggregateToken::kEnd) state.Accept(sign->symbol);
    if (state.token != AggregateToken::kList) return true;
    while (state.Accept(',')) continue;
    // A run of commas has become one separator, "a,,b" reading as "a,b". Within brackets a list is
    // refused, so "(1,2)" fails at its comma.
    return state.parentheses == 0 || state.Refuse(ErrorCode::kStatisticsNestedList);
  }
  state.token = AggregateToken::kOperand;
  state.op = AggregateOperator::kOperand;
  if (!ScanWord(state)) return false;
  state.function = AggregateKeywordFind(state.word);
  // kNumber stands for any word that is no function. Whether it really is a number is left to
  // ParseOperand.
  return state.function == AggregateFunction::kNumber || ScanCall(state);
}

// ---- The tree ----

struct Subtree {
  std::unique_ptr<AggregateNode> node;
  // Operators on the longest path down: 0 for an operand, 2 for "1+2+3".
  uint32_t depth = 0;
};

bool ReadNumber(std::string_view word, double& value) {
  // Only digits and points may pass, because std::from_chars would also read a minus sign,
  // exponents, "inf" and "nan".
  if (word.size() > kMaxNumberLength || word.find_first_not_of("0123456789.") != word.npos) {
    return false;
  }
  const char* const end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  // The whole word must be used up: "1.2.3" stops at the second point and is refused.
  return error == std::errc() && stop == end;
}

bool ParseOperand(AggregateParseState& state, Subtree& operand) {
  operand.node = std::make_unique<AggregateNode>();
  operand.node->function = state.function;
  if (state.function == AggregateFunction::kNumber) {
    return ReadNumber(state.word, operand.node->value) ||
           state.Refuse(ErrorCode::kStatisticsSyntax);
  }
  std::optional<std::string> column = ConvertText(state.word, state.charset, InternalCharset());
  if (column) operand.node->column = std::move(*column);
  return column.has_value();
}

bool AggregateParseLevel(AggregateParseState& state, AggregateToken level, Subtree& left);

bool ParseParentheses(AggregateParseState& state, Subtree& inner) {
  if (state.parentheses == kMaxParentheses) return state.Refuse(ErrorCode::kNestedTooDeep);
  ++state.parentheses;
  if (!NextToken(state) || !AggregateParseLevel(state, AggregateToken::kList, inner)) return false;
  // Lowered while ')' is still the current token. The caller reads on only afterwards, so the
  // comma in "(1),2" is found outside the brackets and allowed.
  --state.parentheses;
  if (state.token == AggregateToken::kClose) return true;
  return state.Refuse(state.token == AggregateToken::kEnd ? ErrorCode::kStatisticsUnbalanced
                                                          : ErrorCode::kStatisticsOperatorExpected);
}

bool AggregateParsePrimary(AggregateParseState& state, Subtree& primary) {
  bool is_negated = false;
  // Signs are taken in a loop, each minus flipping the result: "--3" is 3. They bind before any
  // operator, so "-2*3" negates the 2 alone. A run of 512 passes, one more does not.
  for (uint32_t signs = 0; state.token == AggregateToken::kSum; ++signs) {
    if (signs == kMaxDepth) return state.Refuse(ErrorCode::kNestedTooDeep);
    is_negated ^= state.op == AggregateOperator::kSubtract;
    if (!NextToken(state)) return false;
  }
  if (state.token == AggregateToken::kOpen) {
    if (!ParseParentheses(state, primary)) return false;
  } else if (state.token != AggregateToken::kOperand) {
    return state.Refuse(ErrorCode::kStatisticsOperandExpected);
  } else if (!ParseOperand(state, primary)) {
    return false;
  }
  // Flips rather than sets, since a bracketed operand may already be negated: "-(-3)" ends up not
  // negated.
  primary.node->is_negated ^= is_negated;
  return NextToken(state);
}

bool AggregateParseLevel(AggregateParseState& state, AggregateToken level, Subtree& left) {
  if (level == AggregateToken::kOperand) return AggregateParsePrimary(state, left);
  // Relies on the numbering of AggregateToken, where the next tighter level is one less: kList 4,
  // kSum 3, kProduct 2, kOperand 1.
  const auto tighter = static_cast<AggregateToken>(static_cast<uint8_t>(level) - 1);
  if (!AggregateParseLevel(state, tighter, left)) return false;
  while (state.token == level) {
    auto node = std::make_unique<AggregateNode>();
    // Has to be copied before NextToken overwrites it with the next token's operator.
    node->op = state.op;
    Subtree right;
    if (!NextToken(state) || !AggregateParseLevel(state, tighter, right)) return false;
    node->left = std::move(left.node);
    node->right = std::move(right.node);
    // What has been read so far becomes the left side, so operators of one level group from the
    // left: "8-3-2" is (8-3)-2. Long chains thus grow deep, and the 513th '+' in a row exceeds
    // kMaxDepth.
    left = {std::move(node), std::max(left.depth, right.depth) + 1};
    if (left.depth > kMaxDepth) return state.Refuse(ErrorCode::kNestedTooDeep);
  }
  return true;
}

bool ExpectEnd(const AggregateParseState& state) {
  switch (state.token) {
    case AggregateToken::kEnd:
      return true;
    case AggregateToken::kOperand:
    case AggregateToken::kOpen:
      return state.Refuse(ErrorCode::kStatisticsOperatorExpected);
    case AggregateToken::kClose:
      return state.Refuse(ErrorCode::kStatisticsUnbalanced);
    // Operators get here only after a leading '*', as in "*+1"; AggregateParseLevel, called for
    // lists, uses up any that follow an operand.
    default:
      return state.Refuse(ErrorCode::kStatisticsSyntax);
  }
}

}  // namespace

std::unique_ptr<AggregateNode> AggregateExprCompile(std::string_view text, Charset charset) {
  AggregateParseState state{text, charset != kNoCharset ? charset : ProcessCharset()};
  if (!NextToken(state)) return nullptr;
  Subtree tree;
  // An empty text and a lone '*' both mean a count of records, as COUNT(*) does. What follows the
  // '*' is left to ExpectEnd, which refuses "* 5".
  if (state.token == AggregateToken::kEnd || state.op == AggregateOperator::kMultiply) {
    tree.node = std::make_unique<AggregateNode>();
    tree.node->function = AggregateFunction::kCount;
    if (!NextToken(state)) return nullptr;
  } else if (!AggregateParseLevel(state, AggregateToken::kList, tree)) {
    return nullptr;
  }
  return ExpectEnd(state) ? std::move(tree.node) : nullptr;
}

bool AggregateExprHasColumn(const AggregateNode& node) {
  if (node.op == AggregateOperator::kOperand) return !node.column.empty();
  // An operator node must have both operands, as AggregateParseLevel gives it. The recursion goes
  // no deeper than kMaxDepth allows.
  return AggregateExprHasColumn(*node.left) || AggregateExprHasColumn(*node.right);
}

}  // namespace kvo
