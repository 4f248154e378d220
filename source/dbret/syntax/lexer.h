// Cuts the text of a query into tokens. Only the parser and the lexer's own files include this.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "syntax/parser.h"

namespace kvo {

// The operators stand in order of precedence, the tightest first.
// clang-format off
enum class ParseStateToken : uint8_t {
  kTerm = 1,
  kComparison,
  kAndInSentence, kXorInSentence, kNotInSentence, kOrInSentence,
  kAndInSegment, kXorInSegment, kNotInSegment, kOrInSegment,
  kAndInEntries, kXorInEntries, kNotInEntries, kOrInEntries,
  kAndInColumn, kAnd, kXor, kNot, kOr,
  kOpen, kClose, kEnd,
};
// clang-format on

constexpr bool IsOperatorToken(ParseStateToken kind) {
  return kind >= ParseStateToken::kComparison && kind <= ParseStateToken::kOr;
}

// Its texts are as written; the parser makes the working copies.
struct Token {
  ParseStateToken kind = ParseStateToken::kEnd;
  size_t start = 0;
  ParsedPart parsed;
  Restrictions restrictions;
};

// Encloses a function's argument in which nothing but quotes and backslashes is special, so that a
// host can pass on what a user typed.
inline constexpr char kDelimiter = '\x7F';
inline constexpr char kQuote = '\'';

struct ParseState {
  std::string text;  // a copy, whose only control characters are CR and the delimiter
  Charset scan_charset = kNoCharset;
  Charset source_charset = kNoCharset;
  QuerySyntax syntax = QuerySyntax::kFull;
  size_t at = 0;
  uint32_t opening_brackets = 0;  // that were read just before the next token
  Token token;

  // Zero at and beyond the end.
  char Peek(size_t ahead = 0) const { return CharOrZero(text, at + ahead); }
  std::string_view Rest() const { return std::string_view(text).substr(at); }
  std::string_view Between(size_t from, size_t to) const {
    return std::string_view(text).substr(from, to - from);
  }
  void SkipSpace() { at = SkipSpaceFrom(text, at); }
  // Moves past `c` and the white space after it, if it is next.
  bool Accept(char c) { return AcceptAt(text, at, c); }
};

// Reads `state.token`. Where an operator is expected, mere white space stands for ADJ.
bool LexNextToken(ParseState& state, bool expect_operator);

// ---- scanner.cpp ----

// Both fail with the text from a place on as the prompt: `from`, or the token's start.
bool LexError(const ParseState& state, ErrorCode code, size_t from);
bool LexError(const ParseState& state, ErrorCode code);

struct PieceRules {
  bool is_argument = false;   // operator keywords are words like any other
  bool is_delimited = false;  // it runs up to the closing delimiter
  bool is_spelling = false;   // braces and commas belong to it
};

// A word, or a quoted text.
struct Piece {
  std::string_view text;  // empty: none starts here
  uint32_t quoted_items = 0;
  bool has_open_quote = false;  // the closing delimiter came first
};

std::optional<Piece> LexScanTerm(ParseState& state, PieceRules rules = {});
// Nothing when there are no digits or too many.
std::optional<uint32_t> LexScanNumber(ParseState& state);
// Moves past a relation sign and the white space after it. Nothing for a lone '!'.
std::optional<Relation> LexScanRelation(ParseState& state);

enum class ListSeparator { kNone, kComma, kTo };
// Moves past a ',' or " TO " and the white space after it.
ListSeparator LexScanListSeparator(ParseState& state);

// ---- modifiers.cpp ----

// What a modifier list follows.
struct ModifierContext {
  // kTerm for a term. LIKE and INCLUDE count as AND, and as OR when written with '['.
  OperatorFamily family = OperatorFamily::kTerm;
  bool is_like = false;
  bool needs_several_words = false;  // a LIKE or INCLUDE whose threshold is more than one word
};

// Reads the "/" items at the scan position into the token.
bool LexScanModifiers(ParseState& state, ModifierContext context);
// Reads an operator's modifiers, if it has any, and gives the token its code and precedence.
bool LexOperatorClassify(ParseState& state, OperatorFamily family);
// Whether they restrict where or how often something stands, as a column's name cannot.
bool HasModifierClass(const Restrictions& restrictions);

// ---- function_call.cpp ----

FunctionCode FunctionKeywordFind(std::string_view word);
// Reads the call that follows a function's keyword into the token.
bool LexScanFunctionCall(ParseState& state, FunctionCode function);

}  // namespace kvo
