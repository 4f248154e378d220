// A function's brackets and arguments.
#include <iterator>

#include "syntax/lexer.h"

namespace kvo {
namespace {

using enum FunctionCode;

constexpr uint32_t kMaxThreshold = 100;

bool IsInterval(FunctionCode function) { return function == kBetween || function == kBeyond; }
// Its square brackets mean "any of" where the round ones mean "all of".
bool IsBracketList(FunctionCode function) {
  return function == kInclude || function == kLike || function == kData;
}

bool BadCall(const ParseState& state) { return LexError(state, ErrorCode::kBadFunctionCall); }
bool BadArgument(const ParseState& state) {
  return LexError(state, ErrorCode::kBadFunctionArgument);
}

// ---- Quotes ----

// The next quote that no backslash escapes, or the end.
size_t FindQuote(std::string_view text, size_t at, Charset charset) {
  // Steps by whole characters of the charset, so that a later byte of a multibyte character is not
  // taken for a quote. A backslash at the very end escapes nothing and counts as a plain
  // character.
  while (at < text.size() && text[at] != kQuote) {
    if (text[at] == '\\' && at + 1 < text.size()) ++at;
    at += CharLength(text, at, charset);
  }
  return at;
}

// Where a quote is most likely missing from a text that has an odd number of them. One that ends
// in a quote lacks an earlier one: at the start, or where one quoted item runs into the next.
size_t QuoteMarkPlace(std::string_view text, Charset charset) {
  size_t last = FindQuote(text, 0, charset);
  while (last + 1 < text.size()) last = FindQuote(text, last + 1, charset);
  // `last` is the final position if the text ends in an unescaped quote, and the text's size
  // otherwise. In the second case the closing quote is missing: 'abc gets one at the end.
  if (text.size() < 2 || last == text.size()) return text.size();
  // abc' lacks its opening quote.
  if (text.front() != kQuote) return 0;
  size_t at = FindQuote(text, 1, charset);
  while (at < text.size()) {
    size_t opening = SkipSpaceFrom(text, at + 1);
    if (opening > at + 1) {
      // A space follows the closing quote, so a new item should open here. In 'a' b' the b at 4
      // has no quote, and inserting one there gives 'a' 'b'.
      if (text[opening] != kQuote) return opening;
    } else {
      const size_t item_end = TrimSpace(text.substr(0, at)).size();
      // No space follows, so the quote at `at` may really open the next item. In 'a 'b' it is at 3
      // and the trimmed text before it ends at 2, where the missing quote goes: 'a' 'b'.
      if (item_end == at || text[item_end - 1] != kQuote) return item_end;
      opening = FindQuote(text, at + 1, charset);
    }
    at = FindQuote(text, opening + 1, charset);
  }
  return text.size();
}

// Fails when nothing is left.
bool DropQuotes(const ParseState& state, std::string& text) {
  // Removes one outer pair and leaves inner quotes and escapes as they are. The size test keeps a
  // lone quote from counting as both ends.
  if (text.size() >= 2 && text.front() == kQuote && text.back() == kQuote) {
    text = text.substr(1, text.size() - 2);
  }
  return !text.empty() || BadCall(state);
}

// ---- Arguments ----

struct Argument {
  std::string text;
  uint32_t quoted_items = 0;
};

// Decides how far an argument reaches after its first piece; the pieces themselves are read by the
// same rules in every form.
enum class ArgumentForm {
  kPiece,
  kWords,  // or else one quoted text
  kItems,  // words and quoted texts
  kList,   // pieces joined by ',' and " TO "
};

// Expects the opening delimiter to have been taken already; a missing closing one fails the call.
std::optional<Argument> ScanDelimitedArgument(ParseState& state, PieceRules rules) {
  rules.is_delimited = true;
  const std::optional<Piece> piece = LexScanTerm(state, rules);
  if (!piece) return std::nullopt;
  if (!state.Accept(kDelimiter)) {
    BadCall(state);
    return std::nullopt;
  }
  Argument argument{std::string(TrimSpace(piece->text)), piece->quoted_items};
  if (argument.text.empty()) {
    // Two delimiters with nothing between them are an empty text, not a missing argument. The
    // quotes let it pass the checks for an empty argument, though DropQuotes still refuses it.
    argument.text = "''";
  } else if (piece->has_open_quote) {
    // One quote is added, so that the stored argument has its quotes paired.
    argument.text.insert(QuoteMarkPlace(argument.text, state.scan_charset), 1, kQuote);
  }
  return argument;
}

// Whether the argument goes on after a piece that ended at `piece_end`.
bool ArgumentGoesOn(ParseState& state, ArgumentForm form, const Piece& piece, size_t piece_end) {
  // The caller has skipped the space after the piece, so a position beyond `piece_end` means that
  // there was some.
  switch (form) {
    case ArgumentForm::kWords:
      // Unquoted words may follow each other, but a quoted text stands alone: after 'a' the
      // argument ends, and a word behind it is left for the caller, which expects a comma, a
      // relation or a bracket there.
      return state.at > piece_end && piece.quoted_items == 0 && state.Peek() != kQuote;
    case ArgumentForm::kItems:
      return state.at > piece_end;
    case ArgumentForm::kList:
      // Pieces with mere space between them also continue the list, but do not mark it as one
      // here.
      if (LexScanListSeparator(state) == ListSeparator::kNone) return state.at > piece_end;
      state.token.parsed.is_list = true;
      return true;
    case ArgumentForm::kPiece:
      break;
  }
  return false;
}

std::optional<Argument> LexScanArguments(ParseState& state, ArgumentForm form) {
  const PieceRules rules{.is_argument = true, .is_spelling = state.token.parsed.function == kSpell};
  if (state.Accept(kDelimiter)) return ScanDelimitedArgument(state, rules);
  Argument argument;
  const size_t start = state.at;
  size_t end = start;
  for (bool goes_on = true; goes_on;) {
    if (state.Peek() == kDelimiter) break;  // without an opening one: the call's fault
    const std::optional<Piece> piece = LexScanTerm(state, rules);
    if (!piece) return std::nullopt;
    if (piece->text.empty()) break;
    argument.quoted_items += piece->quoted_items;
    // Taken before the space is skipped, so that trailing space stays out of the text.
    end = state.at;
    state.SkipSpace();
    goes_on = ArgumentGoesOn(state, form, *piece, end);
  }
  // Copied from the source as written, with the spacing between the pieces. It is empty if no
  // piece was found, which the callers judge for themselves.
  argument.text = state.Between(start, end);
  return argument;
}

// ---- Second arguments ----

// "n", or "a:b" or "a:b:c", where '#' may stand for ':'.
bool CheckIncludeOptions(const ParseState& state, std::string_view options,
                         ModifierContext& context) {
  constexpr size_t kMaxOptionsLength = 255;
  constexpr size_t kMaxParts = 3;
  if (options.size() > kMaxOptionsLength) return BadArgument(state);
  // A fourth part runs out of the loop and fails like a part that is no number or out of range.
  for (size_t part = 1; part <= kMaxParts; ++part) {
    const size_t end = options.find_first_of(":#");
    const bool is_last = end == std::string_view::npos;
    // A word length of 0 is refused when the node is prepared, with an error of its own.
    const uint32_t lowest = part == 1 && !is_last ? 0 : 1;
    const std::optional<uint32_t> n = WholeNumber(options.substr(0, end), lowest, kMaxThreshold);
    if (!n) break;
    if (is_last) {
      // "1" does not ask for several words, "3" and "0:5" do, and with three parts the last one
      // decides: "5:60:1" does not, "5:60:2" does.
      context.needs_several_words = part == 2 || *n > 1;
      return true;
    }
    options.remove_prefix(end + 1);
  }
  return BadArgument(state);
}

// Leaves it as an optional 'w' and a number; plain "true" is the same as none.
bool SettleLikeThreshold(const ParseState& state, std::string& threshold,
                         ModifierContext& context) {
  // The threshold must not be empty, which DropQuotes has ensured by now.
  const std::string prefix = AsciiUpper(threshold.front()) == 'W' ? threshold.substr(0, 1) : "";
  const std::string value = threshold.substr(prefix.size());
  if (value == "1" || StartsWithIgnoringCase("TRUE", value)) {
    threshold = prefix.empty() ? "" : "w1";
  } else if (value == "0" || StartsWithIgnoringCase("FALSE", value)) {
    threshold = prefix.empty() ? "0" : "w0";
  } else {
    // 0 and 1 were settled above, so a number starts at 2 here. "80" stays "80" and needs several
    // words, "W80" keeps its letter, and "101" fails.
    const std::optional<uint32_t> number = WholeNumber(value, 2, kMaxThreshold);
    if (!number) return BadArgument(state);
    threshold = prefix + std::to_string(*number);
    context.needs_several_words = true;
  }
  return true;
}

bool CheckRangeBounds(ParseState& state) {
  ParsedPart& parsed = state.token.parsed;
  // The second bound has lost its quotes in ScanOption; the first one loses them here, since both
  // must read as plain numbers.
  if (!DropQuotes(state, parsed.operand.pristine)) return false;
  for (const std::string_view bound :
       {parsed.operand.pristine.c_str(), parsed.argument.pristine.c_str()}) {
    if (!Y_IsNumberStr(bound.data(), KitLength(bound), state.scan_charset)) {
      return BadArgument(state);
    }
  }
  return true;
}

bool ScanSecondArgument(ParseState& state, ArgumentForm form) {
  std::optional<Argument> argument = LexScanArguments(state, form);
  if (!argument) return false;
  // A comma with nothing behind it is a fault of the call, not of the argument.
  if (argument->text.empty()) return BadCall(state);
  state.token.parsed.argument.pristine = std::move(argument->text);
  return true;
}

// What follows the comma.
bool ScanOption(ParseState& state, ModifierContext& context) {
  const FunctionCode function = state.token.parsed.function;
  // Returns before DropQuotes, so the second bound of an interval keeps its quotes.
  if (IsInterval(function)) return ScanSecondArgument(state, ArgumentForm::kWords);
  // These take no second argument. For DATA, commas between items were already read as part of the
  // list.
  if (function == kExact || function == kData || function == kSpell) return BadCall(state);
  std::string& option = state.token.parsed.argument.pristine;
  const ArgumentForm form = function == kRange ? ArgumentForm::kWords : ArgumentForm::kPiece;
  // Fills the text that `option` refers to and strips it, so that the checks below see it unquoted
  // and not empty.
  if (!ScanSecondArgument(state, form) || !DropQuotes(state, option)) return false;
  switch (function) {
    case kInclude:
      return CheckIncludeOptions(state, option, context);
    case kLike:
      return SettleLikeThreshold(state, option, context);
    case kNear:
      return WholeNumber(option, 1) || BadArgument(state);
    case kRange:
      return CheckRangeBounds(state);
    default:
      return true;
  }
}

// The rest of a call that has no comma.
bool ScanWithoutOption(ParseState& state, const Argument& operand) {
  ParsedPart& parsed = state.token.parsed;
  // Noted before RANGE overwrites `lower` with the relation that it reads.
  const bool is_square = parsed.lower == Relation::kGreaterEqual;
  if (IsInterval(parsed.function) || parsed.function == kNear) return BadCall(state);
  if (parsed.function == kRange) {
    // Without a comma RANGE wants a relation and a value after the operand, in round brackets; the
    // relation takes the place of the lower bound.
    parsed.lower = LexScanRelation(state).value_or(Relation::kNone);
    if (is_square || parsed.lower == Relation::kNone) return BadCall(state);
    return ScanSecondArgument(state, ArgumentForm::kWords);
  }
  if (parsed.function == kInclude) {
    // Two quoted texts have to be refused before DropQuotes, which would strip the outer quotes
    // and leave the inner ones.
    if (is_square || operand.quoted_items > 1) return BadCall(state);
    if (!DropQuotes(state, parsed.operand.pristine)) return false;
    // Without options INCLUDE becomes a pattern that matches the text anywhere: 'abc' turns into
    // %abc%.
    parsed.operand.pristine = '%' + parsed.operand.pristine + '%';
  }
  return true;
}

// ---- Brackets ----

bool ScanOpeningBracket(ParseState& state) {
  ParsedPart& parsed = state.token.parsed;
  const FunctionCode function = parsed.function;
  state.SkipSpace();
  const bool is_round = state.Accept('(');
  // Other functions take round brackets only, and their bounds stay untouched.
  if (!IsBracketList(function) && !IsInterval(function) && function != kRange) {
    return is_round || BadCall(state);
  }
  if (!is_round && !state.Accept('[')) return BadCall(state);
  parsed.lower = is_round ? Relation::kGreater : Relation::kGreaterEqual;
  // An interval or RANGE gets its upper bound from the closing bracket instead, as its two ends
  // may differ.
  if (IsBracketList(function)) parsed.upper = is_round ? Relation::kLess : Relation::kLessEqual;
  return true;
}

bool ScanClosingBracket(ParseState& state, bool has_option) {
  ParsedPart& parsed = state.token.parsed;
  const bool has_bounds = has_option && (IsInterval(parsed.function) || parsed.function == kRange);
  if (state.Accept(']')) {
    // Where the brackets are not bounds, ']' is accepted only if a '[' has set the upper relation.
    // With bounds they may be mixed: BETWEEN[1, 5) gives "greater or equal" below and "less"
    // above.
    if (!has_bounds && parsed.upper != Relation::kLessEqual) return BadCall(state);
    parsed.upper = Relation::kLessEqual;
    return true;
  }
  if (!state.Accept(')')) return BadCall(state);
  const bool is_include = has_option && parsed.function == kInclude;
  // With options, a round closing bracket makes INCLUDE round on both sides, even after a square
  // opening one.
  if (is_include) parsed.lower = Relation::kGreater;
  if (is_include || has_bounds) parsed.upper = Relation::kLess;
  return true;
}

}  // namespace

FunctionCode FunctionKeywordFind(std::string_view word) {
  // In the order of their codes.
  static constexpr std::string_view kKeywords[] = {
      "BT",        "NT",      "PT",    "UF",   "AB",    "ABF",     "RT",
      "LE",        "ALLBT",   "ALLNT", "ST",   "AT",    "BETWEEN", "BEYOND",
      "INCLUDE",   "AMB",     "EXACT", "ALL",  "RANGE", "LOWER",   "UPPER",
      "TOCHINESE", "TOASCII", "CASE",  "LIKE", "DATA",  "NEAR",    "SPELL"};
  // Ties the table's length to the last code, because the position alone gives the code: "BT" is 1
  // and "SPELL" is 28. A new keyword must go in at the place of its code.
  static_assert(std::size(kKeywords) == static_cast<size_t>(kSpell));
  for (size_t i = 0; i < std::size(kKeywords); ++i) {
    if (EqualsIgnoringCase(word, kKeywords[i])) return static_cast<FunctionCode>(i + 1);
  }
  return kNone;
}

bool LexScanFunctionCall(ParseState& state, FunctionCode function) {
  ParsedPart& parsed = state.token.parsed;
  parsed.function = function;
  if (!ScanOpeningBracket(state)) return false;
  // The closing bracket may change the bounds, but not what the modifiers are read as.
  const bool opens_square = parsed.lower == Relation::kGreaterEqual;

  const std::optional<Argument> operand =
      LexScanArguments(state, function == kData      ? ArgumentForm::kList
                              : function == kInclude ? ArgumentForm::kItems
                                                     : ArgumentForm::kWords);
  if (!operand) return false;
  // DATA alone may have no operand. A delimited empty text passes, since it arrives as a pair of
  // quotes.
  if (operand->text.empty() && function != kData) return LexError(state, ErrorCode::kSyntax);
  // Copied rather than moved, because ScanWithoutOption still receives the operand while it
  // rewrites this text.
  parsed.operand.pristine = operand->text;

  ModifierContext context{.is_like = true};
  const bool has_option = state.Accept(',');
  if (!(has_option ? ScanOption(state, context) : ScanWithoutOption(state, *operand)) ||
      !ScanClosingBracket(state, has_option)) {
    return false;
  }
  // Modifiers are read after LIKE, and after INCLUDE if it has options; by then the options have
  // settled whether several words are needed.
  if (function != kLike && !(function == kInclude && has_option)) return true;
  context.family = opens_square ? OperatorFamily::kOr : OperatorFamily::kAnd;
  return LexScanModifiers(state, context);
}

}  // namespace kvo
