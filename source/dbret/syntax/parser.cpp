// Parses by precedence with a stack of its own, so that no query can exhaust the thread's.
#include "syntax/parser.h"

#include <algorithm>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/tree.h"

namespace kvo {
namespace {

constexpr uint32_t kMaxParentheses = 128;
// Preparing and evaluating recurse once for each level of the flattened tree, on as little as
// 1 MiB of stack.
constexpr uint32_t kMaxFlatDepth = 300;

struct Operand {
  QueryNode* node = nullptr;
  uint32_t flat_depth = 0;
};

// An opening bracket, or an operator that waits for its right operand.
struct Pending {
  ParseStateToken kind = ParseStateToken::kOpen;
  QueryNode* node = nullptr;
  Operand left{};
  size_t operator_at = 0;
  size_t right_at = 0;
};

struct Parser {
  ParseState state;
  uint32_t depth_limit = kUnlimited;
  QueryTree tree{};
  std::vector<Pending> pending{};
  uint32_t parentheses = 0;
  bool in_comparison = false;
};

// Every control character but the delimiter separates words as a carriage return does. Before the
// first word, white space and control characters, the delimiter among them, stand for nothing.
std::string ScannableText(std::string_view text) {
  while (!text.empty() && (IsAsciiSpace(text.front()) || IsAsciiControl(text.front()))) {
    text.remove_prefix(1);
  }
  std::string copy(text);
  for (char& c : copy) {
    if (IsAsciiControl(c) && c != kDelimiter) c = '\r';
  }
  return TrimSpace(copy).empty() ? "%" : copy;
}

bool Advance(Parser& parser, bool expect_operator) {
  if (!LexNextToken(parser.state, expect_operator)) return false;
  return !parser.in_comparison || parser.state.token.kind != ParseStateToken::kComparison ||
         LexError(parser.state, ErrorCode::kNestedComparison);
}

// ---- Nodes ----

void SettleText(NodeText& text, Charset charset) {
  if (charset == Y_CHARSET_UTF8) text.pristine.resize(Y_DesurrogateUTF8(text.pristine.data()));
  text.text = text.pristine;
}

// Names of columns and dictionaries are kept in the character set of the catalog.
bool SettleName(NodeText& name, Charset source_charset) {
  std::optional<std::string> converted =
      ConvertText(name.pristine, source_charset, InternalCharset());
  if (!converted) return false;
  name.text = name.pristine = std::move(*converted);
  return true;
}

QueryNode* ParseNodeCreate(Parser& parser) {
  ParseState& state = parser.state;
  QueryNode& node = parser.tree.nodes.emplace_back();
  node.restrictions = std::move(state.token.restrictions);
  ParsedPart& parsed = node.parsed = std::move(state.token.parsed);
  parsed.source_charset = parsed.charset = state.source_charset;
  for (NodeText* text : {&parsed.term, &parsed.operand, &parsed.argument}) {
    SettleText(*text, state.scan_charset);
  }
  for (LexColumnEntry& entry : node.restrictions.entries)
    SettleText(entry.value, state.scan_charset);
  if (IsDictionaryFunction(parsed.function) && !SettleName(parsed.argument, state.source_charset)) {
    return nullptr;
  }
  return &node;
}

void GiveDefaultWeight(QueryNode& node) {
  if (node.parsed.op == OperatorCode::kTerm && node.parsed.weight == 0) node.parsed.weight = 1;
}

// ---- Comparisons ----

bool SettleColumnSide(const ParseState& state, QueryNode& columns) {
  ParsedPart& parsed = columns.parsed;
  const bool wants_list = FamilyOf(state.token.parsed.op) == OperatorFamily::kColumns;
  if (parsed.term.text.empty() || HasModifierClass(columns.restrictions) ||
      (parsed.is_list && !wants_list)) {
    return LexError(state, ErrorCode::kSyntax);
  }
  if (wants_list) {
    std::string& list = parsed.term.pristine;
    list = JoinList(SplitList(list, "/", state.scan_charset), '/');
    list = JoinList(SplitList(list, ",", state.scan_charset), ',');
  }
  if (parsed.charset != kNoCharset) parsed.charset = InternalCharset();
  return SettleName(parsed.term, state.source_charset);
}

// Whether it is one value, which a column can be less or greater than.
bool IsSingleValue(const ParsedPart& value) {
  if (value.op != OperatorCode::kTerm || value.is_list) return false;
  return value.function == FunctionCode::kNone || value.function == FunctionCode::kExact ||
         (value.function == FunctionCode::kData && !value.operand.text.empty());
}

bool CheckComparison(const ParseState& state, const Pending& comparison) {
  const OperatorCode op = comparison.node->parsed.op;
  ParsedPart& columns = comparison.node->left->parsed;
  const ParsedPart& value = comparison.node->right->parsed;
  if (FamilyOf(op) == OperatorFamily::kColumns && !columns.is_list) {
    // Only a lone wildcard, which is every record whatever the columns, does without a list.
    if (value.term.text != "%" && value.term.text != "?") {
      return LexError(state, ErrorCode::kSyntax, comparison.operator_at);
    }
    columns.is_list = true;
  }
  if (value.term.text.empty() && EqualsIgnoringCase(columns.term.text, "DOCID")) {
    return LexError(state, ErrorCode::kBadRecordId, comparison.right_at);
  }
  const bool orders = op >= OperatorCode::kLess && op <= OperatorCode::kGreaterEqual;
  if (value.reference_count != 0 || (orders && !IsSingleValue(value))) {
    return LexError(state, ErrorCode::kSyntax, comparison.right_at);
  }
  return true;
}

// ---- Operators ----

bool BeginOperator(Parser& parser, Operand left) {
  ParseState& state = parser.state;
  if (state.token.kind == ParseStateToken::kComparison) {
    if (!SettleColumnSide(state, *left.node)) return false;
    parser.in_comparison = true;
  } else {
    GiveDefaultWeight(*left.node);
  }
  parser.pending.push_back(
      {state.token.kind, ParseNodeCreate(parser), left, state.token.start, state.at});
  return Advance(parser, false);
}

uint32_t FlatDepthOver(const QueryNode& node, Operand operand) {
  return operand.flat_depth + (TakesOverOperands(node, *operand.node) ? 0 : 1);
}

// Gives the last pending operator its right operand, which it then replaces.
bool FinishOperator(Parser& parser, Operand& right) {
  const Pending pending = parser.pending.back();
  parser.pending.pop_back();
  QueryNode& node = *pending.node;
  GiveDefaultWeight(*right.node);
  JoinOperands(node, *pending.left.node, *right.node);
  right = {&node, std::max(FlatDepthOver(node, pending.left), FlatDepthOver(node, right))};
  if (node.parsed.depth > parser.depth_limit || right.flat_depth > kMaxFlatDepth) {
    return LexError(parser.state, ErrorCode::kQueryTooDeep, pending.right_at);
  }
  if (pending.kind != ParseStateToken::kComparison) return true;
  parser.in_comparison = false;
  return CheckComparison(parser.state, pending);
}

// Finishes the pending operators that bind at least as tightly as the token. Any token that is no
// operator finishes all of them, back to the last opening bracket.
bool FinishTighterOperators(Parser& parser, Operand& operand) {
  const ParseStateToken kind = parser.state.token.kind;
  const ParseStateToken loosest = IsOperatorToken(kind) ? kind : ParseStateToken::kOr;
  while (!parser.pending.empty() && parser.pending.back().kind <= loosest) {
    if (!FinishOperator(parser, operand)) return false;
  }
  return true;
}

// Opening brackets, and the term after them.
bool ParsePrimary(Parser& parser, Operand& operand) {
  const ParseState& state = parser.state;
  while (state.token.kind == ParseStateToken::kOpen) {
    if (parser.parentheses == kMaxParentheses) return LexError(state, ErrorCode::kNestedTooDeep);
    ++parser.parentheses;
    parser.pending.emplace_back();
    if (!Advance(parser, false)) return false;
  }
  if (state.token.kind != ParseStateToken::kTerm) {
    return LexError(state, ErrorCode::kOperandExpected);
  }
  operand = {ParseNodeCreate(parser)};
  return operand.node != nullptr && Advance(parser, true);
}

// Closing brackets, up to the next operator or the end of the query.
bool ParseClosings(Parser& parser, Operand& operand) {
  const ParseState& state = parser.state;
  for (;;) {
    if (!FinishTighterOperators(parser, operand)) return false;
    const ParseStateToken kind = state.token.kind;
    if (IsOperatorToken(kind)) return true;
    if (kind != ParseStateToken::kClose && kind != ParseStateToken::kEnd) {
      return LexError(state, ErrorCode::kOperatorExpected);
    }
    if ((kind == ParseStateToken::kEnd) != (parser.parentheses == 0)) {
      return LexError(state, ErrorCode::kUnbalancedParenthesis);
    }
    if (kind == ParseStateToken::kEnd) return true;
    --parser.parentheses;
    parser.pending.pop_back();
    if (!Advance(parser, false)) return false;
  }
}

bool ParseExpression(Parser& parser) {
  if (!Advance(parser, false)) return false;
  Operand operand;
  while (ParsePrimary(parser, operand) && ParseClosings(parser, operand)) {
    if (parser.state.token.kind == ParseStateToken::kEnd) {
      GiveDefaultWeight(*operand.node);
      parser.tree.top = operand.node;
      return true;
    }
    if (!BeginOperator(parser, operand)) break;
  }
  return false;
}

}  // namespace

std::optional<QueryTree> QueryExprCompile(std::string_view text, Charset charset,
                                          uint32_t depth_limit, QuerySyntax syntax) {
  // Filled member by member: when memory runs out within an aggregate initialisation, GCC 12
  // destroys the text that it had made twice.
  Parser parser;
  parser.state.text = ScannableText(text);
  parser.state.scan_charset = charset != kNoCharset ? charset : ProcessCharset();
  parser.state.source_charset = charset;
  parser.state.syntax = syntax;
  parser.depth_limit = depth_limit != 0 ? depth_limit : kUnlimited;
  if (!ParseExpression(parser)) return std::nullopt;
  return std::move(parser.tree);
}

}  // namespace kvo
