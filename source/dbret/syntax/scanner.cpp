// The smallest parts of a query: words, quoted texts, numbers and signs.
#include "syntax/lexer.h"

namespace kvo {
namespace {

// A keyword counts only before white space, the end, '/', '(' or '[', so "OR (" starts an operator
// while "ORACLE" starts a word. None of the keywords begins another, so the first that matches can
// decide alone.
bool StartsWithOperatorKeyword(const ParseState& state) {
  for (const std::string_view keyword : {"XOR", "PRE", "OR", "NOT", "EQU", "ADJ", "AND"}) {
    if (!StartsWithIgnoringCase(state.Rest(), keyword)) continue;
    const char next = state.Peek(keyword.size());
    return IsAsciiSpace(next) || next == '\0' || next == '/' || next == '(' || next == '[';
  }
  return false;
}

bool EndsWord(char c, PieceRules rules) {
  // A delimited piece runs through blanks and signs up to its delimiter or the end of the text,
  // and a spelling keeps its commas.
  if (rules.is_delimited || (rules.is_spelling && c == ',')) return false;
  return IsAsciiSpace(c) || std::string_view("!&()*+,-/<=>@[]^").find(c) != std::string_view::npos;
}

struct PieceScan {
  ParseState& state;
  PieceRules rules;
  // Stays where the piece began while `state.at` moves on. It is initialised from `state`, which
  // therefore has to be declared before it.
  size_t start = state.at;
  bool in_quotes = false;
  bool in_braces = false;
  uint32_t quoted_items = 0;
};

enum class ScanStep { kGoesOn, kEnds, kFailed };

ScanStep FailScan(const PieceScan& scan, ErrorCode code, size_t from) {
  LexError(scan.state, code, from);
  return ScanStep::kFailed;
}

ScanStep ScanQuote(PieceScan& scan) {
  ParseState& state = scan.state;
  if (scan.in_braces) return FailScan(scan, ErrorCode::kMisplacedDelimiter, scan.start);
  if (scan.in_quotes) {
    scan.in_quotes = false;
    ++state.at;
    // Outside a delimited piece the closing quote ends the piece at once: "a b"c gives "a b" with
    // its quotes and leaves c unread.
    return scan.rules.is_delimited ? ScanStep::kGoesOn : ScanStep::kEnds;
  }
  const bool is_first = state.at == scan.start;
  if (!is_first && !scan.rules.is_delimited) return ScanStep::kEnds;
  // A quote opens a new item only at the start of the piece or after white space. In a delimited
  // piece, "a" "b" counts 2, but the quotes in "a" b"c" count 1. Past the first character there is
  // always one before `at` to look at.
  if (is_first || IsAsciiSpace(state.text[state.at - 1])) ++scan.quoted_items;
  scan.in_quotes = true;
  state.Accept(kQuote);
  if (state.syntax == QuerySyntax::kWords && state.Peek() == kQuote) {
    return FailScan(scan, ErrorCode::kEmptyOperand, scan.start);
  }
  return ScanStep::kGoesOn;
}

ScanStep ScanEscape(PieceScan& scan) {
  ParseState& state = scan.state;
  const char escaped = state.Peek(1);
  if (!IsAsciiControl(escaped)) {
    // Passes the backslash and the whole character after it, so that an escaped quote or sign
    // never reaches the tests in ScanCharacter.
    state.at += 1 + CharLength(state.text, state.at + 1, state.scan_charset);
    return ScanStep::kGoesOn;
  }
  if (!scan.rules.is_delimited) {
    return escaped == '\0' ? FailScan(scan, ErrorCode::kTrailingBackslash, state.at)
                           : FailScan(scan, ErrorCode::kControlCharacter, state.at + 1);
  }
  // Here the backslash has nothing to escape. It becomes a blank in place, which keeps all offsets
  // valid, and the delimiter is left for the next step to end the piece.
  if (escaped == kDelimiter) state.text[state.at] = ' ';
  ++state.at;
  return ScanStep::kGoesOn;
}

ScanStep ScanCharacter(PieceScan& scan) {
  ParseState& state = scan.state;
  const char c = state.Peek();
  if (c == kQuote) return ScanQuote(scan);
  if (c == '\\') return ScanEscape(scan);
  // Has to come before the test for open quotes: a delimiter ends a delimited piece even within
  // quotes, and LexScanTerm passes that on in the last member of the piece.
  if (c == kDelimiter && scan.rules.is_delimited && !scan.in_braces) return ScanStep::kEnds;
  if (c == kDelimiter || c == '\0') {
    if (scan.in_quotes) return FailScan(scan, ErrorCode::kOpenQuote, scan.start);
    return c == '\0' ? ScanStep::kEnds : FailScan(scan, ErrorCode::kMisplacedDelimiter, scan.start);
  }
  if (scan.rules.is_spelling && (c == '{' || c == '}')) {
    const bool opens = c == '{';
    if (opens == scan.in_braces) return FailScan(scan, ErrorCode::kMisplacedDelimiter, scan.start);
    scan.in_braces = opens;
  } else if (!scan.in_quotes && !scan.in_braces && EndsWord(c, scan.rules)) {
    return ScanStep::kEnds;
  }
  // Moves by whole characters, so that a later byte of a long one is never taken for a quote, a
  // backslash or a sign.
  state.at += CharLength(state.text, state.at, state.scan_charset);
  return ScanStep::kGoesOn;
}

}  // namespace

bool LexError(const ParseState& state, ErrorCode code, size_t from) {
  return Fail(code, AsPrompt(state.Between(from, state.text.size()), state.source_charset));
}

bool LexError(const ParseState& state, ErrorCode code) {
  return LexError(state, code, state.token.start);
}

std::optional<Piece> LexScanTerm(ParseState& state, PieceRules rules) {
  // An operator keyword gives an empty piece and leaves `at` in place, which is not a failure;
  // that is std::nullopt. Written in quotes, the same word is scanned as a term, since the text
  // then starts with the quote.
  if (!rules.is_argument && StartsWithOperatorKeyword(state)) return Piece{};
  PieceScan scan{state, rules};
  ScanStep step = ScanStep::kGoesOn;
  while (step == ScanStep::kGoesOn) step = ScanCharacter(scan);
  if (step == ScanStep::kFailed) return std::nullopt;
  return Piece{state.Between(scan.start, state.at), scan.quoted_items, scan.in_quotes};
}

std::optional<uint32_t> LexScanNumber(ParseState& state) {
  const size_t start = state.at;
  while (IsAsciiDigit(state.Peek())) ++state.at;
  // The digits stay consumed even when WholeNumber gives no value.
  return WholeNumber(state.Between(start, state.at));
}

std::optional<Relation> LexScanRelation(ParseState& state) {
  static constexpr struct {
    std::string_view sign;
    Relation relation;
  } kSigns[] = {
      {"!=", Relation::kNotEqual},     {"<>", Relation::kNotEqual}, {"<=", Relation::kLessEqual},
      {">=", Relation::kGreaterEqual}, {"=", Relation::kEqual},     {"<", Relation::kLess},
      {">", Relation::kGreater},
  };
  // Signs of two characters stand first in the table. Were "<" tried before "<=", it would match
  // and leave the "=" behind.
  for (const auto& [sign, relation] : kSigns) {
    if (!state.Rest().starts_with(sign)) continue;
    state.at += sign.size();
    state.SkipSpace();
    return relation;
  }
  // A '!' without '=' is an error, told apart from kNone, which means that no relation stands here
  // and nothing was consumed.
  if (state.Peek() == '!') return std::nullopt;
  return Relation::kNone;
}

ListSeparator LexScanListSeparator(ParseState& state) {
  if (state.Accept(',')) return ListSeparator::kComma;
  constexpr std::string_view kTo = "TO";
  const char next = state.Peek(kTo.size());
  // Reads the character before `at`, so something must have been scanned already. "TO" separates
  // only as a word of its own: "a TO b" does, "a TOP" does not.
  if (!IsAsciiSpace(state.text[state.at - 1]) || !StartsWithIgnoringCase(state.Rest(), kTo) ||
      !(IsAsciiSpace(next) || next == '\0')) {
    return ListSeparator::kNone;
  }
  // The term's text is later cut at " TO ", with blanks and no other white space.
  state.text[state.at - 1] = ' ';
  state.at += kTo.size();
  // At the end of the text there is no character to overwrite.
  if (next != '\0') state.text[state.at] = ' ';
  state.SkipSpace();
  return ListSeparator::kTo;
}

}  // namespace kvo
