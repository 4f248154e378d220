/*
 * Turns the query text into tokens, one per call of LexNextToken, which tries brackets first, then
 * operators, then a term or a reference to a result. The scan functions share one ParseState: they
 * move `at` forward and fill `state.token`, and a failure goes through LexError and ends the call
 * with false or kError. A term is read in two stages: its pieces and modifiers are noted in a
 * TermScan, then CheckTermRole looks ahead at the next sign to decide what the term may hold. Only
 * after that is its text put into the token. The count of opening brackets is carried from one
 * call to the next for this look ahead.
 */
#include "syntax/lexer.h"

#include <algorithm>
#include <utility>

namespace kvo {
namespace {

// The greatest size_t, so std::min over the kept places yields the first real one, and a result
// still equal to it means that there is nothing to refuse.
constexpr size_t kNowhere = std::string::npos;

// ---- Operators ----

enum class Found { kNothing, kOperator, kError };

Found FailOperator(const ParseState& state) {
  LexError(state, ErrorCode::kBadOperator);
  return Found::kError;
}

// kTerm when none is next.
OperatorCode LexScanColumnOperator(const ParseState& state) {
  // Looks without moving, because CheckTermRole also calls this to learn a term's role.
  // ScanComparison steps over the two characters itself.
  if (state.Peek(1) != '=') return OperatorCode::kTerm;
  switch (state.Peek()) {
    case '*':
      return OperatorCode::kColumnsAnd;
    case '^':
      return OperatorCode::kColumnsXor;
    case '-':
      return OperatorCode::kColumnsNot;
    case '+':
      return OperatorCode::kColumnsOr;
    default:
      return OperatorCode::kTerm;
  }
}

Found ScanComparison(ParseState& state) {
  const std::optional<Relation> relation = LexScanRelation(state);
  if (!relation) return FailOperator(state);
  // The cast needs Relation and OperatorCode to agree in their numbers for the comparison signs,
  // so neither may be renumbered alone.
  OperatorCode op = static_cast<OperatorCode>(*relation);
  if (*relation == Relation::kNone) {
    op = LexScanColumnOperator(state);
    if (op == OperatorCode::kTerm) return Found::kNothing;
    state.at += 2;
  }
  state.token.kind = ParseStateToken::kComparison;
  state.token.parsed.op = op;
  return Found::kOperator;
}

// A keyword is an operator only before white space or modifiers.
bool AcceptKeyword(ParseState& state, std::string_view keyword) {
  // Peek gives zero past the end, so a keyword that ends the text is no operator here, nor is the
  // start of "ANDROID", where an 'R' follows.
  const char next = state.Peek(keyword.size());
  if (!(IsAsciiSpace(next) || next == '/') || !StartsWithIgnoringCase(state.Rest(), keyword)) {
    return false;
  }
  state.at += keyword.size();
  return true;
}

// The right operand follows the left one with exactly `gap` positions between them.
Found SetFixedDistance(Token& token, uint32_t gap) {
  // FormOf gives PRE with a distance the same code and kind, so "EQU /2" and "PRE /2#" come out
  // alike, both with the position {true, kEqual, 2}.
  token.kind = ParseStateToken::kAndInSentence;
  token.parsed.op = OperatorCode::kPrePos;
  token.restrictions.position = {true, Relation::kEqual, gap};
  return Found::kOperator;
}

Found ScanFixedDistance(ParseState& state) {
  if (AcceptKeyword(state, "ADJ")) {
    return state.Peek() == '/' ? FailOperator(state) : SetFixedDistance(state.token, 0);
  }
  if (!AcceptKeyword(state, "EQU")) return Found::kNothing;
  state.SkipSpace();
  if (!state.Accept('/')) return FailOperator(state);
  const std::optional<uint32_t> gap = LexScanNumber(state);
  // In SetDistance these marks choose the relation. Here the gap is exact already, so both are
  // refused.
  if (!gap || state.Peek() == '#' || AsciiUpper(state.Peek()) == 'L') return FailOperator(state);
  return SetFixedDistance(state.token, *gap);
}

Found ScanFamilyOperator(ParseState& state) {
  static constexpr struct {
    char symbol;
    std::string_view keyword;
    OperatorFamily family;
  } kOperators[] = {
      {'&', "PRE", OperatorFamily::kPre}, {'*', "AND", OperatorFamily::kAnd},
      {'^', "XOR", OperatorFamily::kXor}, {'-', "NOT", OperatorFamily::kNot},
      {'+', "OR", OperatorFamily::kOr},
  };
  for (const auto& [symbol, keyword, family] : kOperators) {
    // Once a symbol or keyword is taken there is no way back to reading a term: a failure in
    // LexOperatorClassify becomes kError, not kNothing.
    if (state.Accept(symbol) || AcceptKeyword(state, keyword)) {
      return LexOperatorClassify(state, family) ? Found::kOperator : Found::kError;
    }
  }
  return Found::kNothing;
}

Found LexScanOperator(ParseState& state) {
  // Comparisons must go first, because "*=" starts with the '*' that ScanFamilyOperator takes for
  // AND. Returning here also keeps them out of the check below, so a word query may still compare.
  if (const Found found = ScanComparison(state); found != Found::kNothing) return found;
  Found found = ScanFixedDistance(state);
  if (found == Found::kNothing) found = ScanFamilyOperator(state);
  if (found == Found::kOperator && state.syntax == QuerySyntax::kWords) {
    LexError(state, ErrorCode::kOperatorInWordQuery);
    return Found::kError;
  }
  return found;
}

// ---- Terms ----

// A term being read. Whether it is a column's name is known only from what follows it, so the
// first place of everything that a name or a list may not hold is kept for the error.
struct TermScan {
  size_t start = 0;
  // While this equals `start` nothing has been read, which is how ScanPieces recognizes an empty
  // term.
  size_t end = start;  // of its last piece
  size_t modifiers_end = 0;
  size_t function_at = kNowhere;
  size_t modifiers_at = kNowhere;
  size_t restriction_at = kNowhere;
  size_t item_weight_at = kNowhere;  // a weight before a ','
  size_t date_at = kNowhere;
  size_t range_at = kNowhere;
  bool is_list = false;
};

// The "(+n)" or "(-n)" that may follow $DATE and $TIME.
bool ScanDateOffset(ParseState& state, TermScan& term) {
  state.SkipSpace();
  if (!state.Accept('(')) return true;
  // The sign may be absent, so "$DATE(3)" is read as well. Only the form is checked here; the
  // digits stay in the term's text.
  if (!state.Accept('+')) state.Accept('-');
  const bool has_digits = IsAsciiDigit(state.Peek());
  while (IsAsciiDigit(state.Peek())) ++state.at;
  state.SkipSpace();
  if (!has_digits || state.Peek() != ')') return LexError(state, ErrorCode::kSyntax);
  // Accept would also skip the white space behind the bracket, and ScanPieces needs `end` to lie
  // before that space to see that a gap follows.
  term.end = ++state.at;
  return true;
}

bool ScanFunction(ParseState& state, TermScan& term, FunctionCode function, size_t keyword_at) {
  if (IsReservedFunction(function)) return LexError(state, ErrorCode::kReservedFunction);
  // A function is a term by itself, so its keyword has to be the first piece. After "a, " it
  // starts beyond `term.start` and is refused.
  if (keyword_at != term.start) return LexError(state, ErrorCode::kMisplacedFunction);
  term.function_at = keyword_at;
  if (!LexScanFunctionCall(state, function)) return false;
  term.end = state.at;
  return true;
}

// Reads words and list items for as long as they belong together, or one function call.
bool ScanPieces(ParseState& state, TermScan& term) {
  size_t open_range_at = kNowhere;  // a " TO " that still waits for its upper bound
  for (;;) {
    const size_t piece_at = state.at;
    const std::optional<Piece> piece = LexScanTerm(state);
    if (!piece) return false;
    const std::string_view word = piece->text;
    // A range without its upper bound would quietly stand for its lower bound alone.
    if (word.empty() && open_range_at != kNowhere) {
      return LexError(state, ErrorCode::kSyntax, open_range_at);
    }
    // Once something has been read, an empty piece just ends the term. A trailing ',' therefore
    // passes, and is left out of the text because `end` stays behind the last piece.
    if (word.empty()) return term.end != term.start || LexError(state, ErrorCode::kSyntax);
    if (EqualsIgnoringCase(word, "TO")) return LexError(state, ErrorCode::kSyntax);
    if (const FunctionCode function = FunctionKeywordFind(word); function != FunctionCode::kNone) {
      return ScanFunction(state, term, function, piece_at);
    }
    term.end = state.at;
    if (EqualsIgnoringCase(word, "$DATE") || EqualsIgnoringCase(word, "$TIME")) {
      term.date_at = std::min(term.date_at, piece_at);
      if (!ScanDateOffset(state, term)) return false;
    }
    state.SkipSpace();
    const size_t next_at = state.at;
    const ListSeparator separator = LexScanListSeparator(state);
    open_range_at = separator == ListSeparator::kTo ? next_at : kNowhere;
    term.range_at = std::min(term.range_at, open_range_at);
    if (separator != ListSeparator::kNone) {
      term.is_list = true;
    } else if (term.is_list || next_at == term.end) {
      // A list ends at the first item with no separator behind it; outside a list, words go on as
      // long as white space parts them. "red car" is thus one term, while "a, b c" stops after b
      // and leaves c for a later token.
      return true;
    }
  }
}

bool ScanPiecesAndModifiers(ParseState& state, TermScan& term) {
  for (;;) {
    if (!ScanPieces(state, term)) return false;
    state.SkipSpace();
    const size_t modifiers_at = state.at;
    if (!LexScanModifiers(state, {})) return false;
    term.modifiers_end = state.at;
    if (state.at != modifiers_at) term.modifiers_at = std::min(term.modifiers_at, modifiers_at);
    if (HasModifierClass(state.token.restrictions)) {
      term.restriction_at = std::min(term.restriction_at, modifiers_at);
    }
    if (state.token.parsed.weight == 0 || !state.Accept(',')) return true;
    // SetWeight takes a weight other than zero as already given, so without this reset "a/3, b/2"
    // would fail with kWeightTwice at b.
    state.token.parsed.weight = 0;
    term.is_list = true;
    term.item_weight_at = std::min(term.item_weight_at, modifiers_at);
  }
}

// Refuses what the term may not hold in the role that the next operator gives it.
bool CheckTermRole(ParseState& state, TermScan& term, uint32_t opening_brackets) {
  // Looks past as many closing brackets as were opened right before the term, so that the '=' in
  // "(a) = 5" is seen. The position is restored below, since those brackets are still to become
  // tokens.
  const size_t after_term = state.at;
  while (opening_brackets > 0 && (state.Accept(')') || state.Accept(']'))) --opening_brackets;
  size_t fault_at = std::min(term.function_at, term.restriction_at);
  if (state.Peek() == '=') {
    fault_at = std::min({fault_at, term.date_at, term.range_at});
    // The '=' itself is the place of the error for a list, unless something before it is at fault
    // already.
    if (term.is_list) fault_at = std::min(fault_at, state.at);
  } else if (LexScanColumnOperator(state) != OperatorCode::kTerm) {
    fault_at = std::min(fault_at, term.date_at);
    // With "a/3, b/2" before "+=", the token still holds b's weight of 2 and a's was noted as an
    // item weight. The text is stretched to take in both modifiers. The first test matters when
    // only an earlier column has a weight.
    if (term.item_weight_at != kNowhere || state.token.parsed.weight != 0) {
      state.token.parsed.weight = 1;  // each column's own stays in the text
      term.end = term.modifiers_end;
    }
  } else {
    // A list of values takes no modifiers, not even a weight.
    fault_at = term.is_list ? std::min(fault_at, term.modifiers_at) : kNowhere;
  }
  state.at = after_term;
  return fault_at == kNowhere || LexError(state, ErrorCode::kSyntax, fault_at);
}

bool ScanTermToken(ParseState& state, uint32_t opening_brackets) {
  TermScan term{.start = state.at};
  if (!ScanPiecesAndModifiers(state, term) || !CheckTermRole(state, term, opening_brackets)) {
    return false;
  }
  ParsedPart& parsed = state.token.parsed;
  const std::string_view text = state.Between(term.start, term.end);
  parsed.has_carriage_return = text.find('\r') != std::string_view::npos;
  // For a function LexScanFunctionCall has already filled the token, so the raw text must not be
  // put over its result.
  if (parsed.function == FunctionCode::kNone) {
    parsed.term.pristine = text;
    parsed.is_list = term.is_list;
  }
  return true;
}

bool ScanResultReference(ParseState& state) {
  ++state.at;
  const std::optional<Piece> piece = LexScanTerm(state);
  if (!piece) return false;
  // "@3" refers to result 3. The bounds are 1 and 65535, so "@0" ends in kNoSuchResult.
  const std::optional<uint32_t> number = WholeNumber(piece->text, 1, UINT16_MAX);
  if (!number) return LexError(state, ErrorCode::kNoSuchResult);
  state.token.parsed.result_reference = static_cast<ResultNumber>(*number);
  state.token.parsed.reference_count = 1;
  state.SkipSpace();
  return LexScanModifiers(state, {});
}

}  // namespace

bool LexNextToken(ParseState& state, bool expect_operator) {
  state.SkipSpace();
  // A fresh token matters to the modifier scan, which takes a weight or restriction that is
  // already set as given twice.
  Token& token = state.token = Token{.start = state.at};
  // Only an opening bracket puts the count back, raised by one, so the term in "((a" gets 2 and
  // whatever follows another token gets 0.
  const uint32_t opening_brackets = std::exchange(state.opening_brackets, 0);
  if (state.Peek() == '\0') return true;
  if (state.Accept('(') || state.Accept('[')) {
    token.kind = ParseStateToken::kOpen;
    state.opening_brackets = opening_brackets + 1;
    return true;
  }
  if (state.Accept(')') || state.Accept(']')) {
    token.kind = ParseStateToken::kClose;
    return true;
  }
  if (const Found found = LexScanOperator(state); found != Found::kNothing) {
    state.SkipSpace();
    return found == Found::kOperator;
  }
  if (expect_operator) {
    // Needs `at` above zero, so an operator may be expected only after something has been read. In
    // "(a) b" the space before b makes an ADJ that consumes nothing, and the next call reads b;
    // "(a)b" is refused.
    if (!IsAsciiSpace(state.text[state.at - 1])) return LexError(state, ErrorCode::kSyntax);
    SetFixedDistance(token, 0);
    return true;
  }
  token.kind = ParseStateToken::kTerm;
  return state.Peek() == '@' ? ScanResultReference(state) : ScanTermToken(state, opening_brackets);
}

}  // namespace kvo
