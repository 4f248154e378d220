#include "node/phrase_reading.h"

#include <algorithm>

#include "compile/operand_text.h"
#include "node/phrase_node.h"

namespace kvo {
namespace {

// A lexical term, and how it stands to the one before it.
struct Piece {
  const tagYKS_LEXTERM* term = nullptr;
  std::string_view text;
  bool is_wildcard = false;
  bool is_ideograph = false;
  bool touches_previous = false;  // one of the two is a wildcard, and nothing lies between them
};

bool IsWordCharacter(std::string_view character, Charset charset) {
  const ptrdiff_t size = KitLength(character);
  return Y_IsAlphabet(character.data(), size, charset) ||
         Y_IsDigital(character.data(), size, charset) ||
         Y_IsIdeograph(character.data(), size, charset);
}

// The terms don't tell what lay between them, but each wildcard of the text is one of them.
void FindTouches(std::string_view text, Charset charset, std::span<Piece> pieces) {
  auto wildcard = pieces.begin();
  bool follows_piece = false;
  bool follows_wildcard = false;
  ForEachOperandChar(text, charset, [&](std::string_view character, bool is_escaped) {
    const bool is_wildcard = !is_escaped && IsWildcard(character.front());
    const bool is_in_piece = is_wildcard || IsWordCharacter(character, charset);
    if (is_wildcard) {
      wildcard =
          std::find_if(wildcard, pieces.end(), [](auto& piece) { return piece.is_wildcard; });
      if (wildcard != pieces.end()) (wildcard++)->touches_previous = follows_piece;
    } else if (follows_wildcard && is_in_piece && wildcard != pieces.end()) {
      wildcard->touches_previous = true;
    }
    follows_piece = is_in_piece;
    follows_wildcard = is_wildcard;
  });
}

std::vector<Piece> PiecesOf(std::string_view text, std::span<const tagYKS_LEXTERM> terms,
                            Charset charset) {
  std::vector<Piece> pieces;
  for (const tagYKS_LEXTERM& term : terms) {
    const std::string_view word = FieldText(term.text);
    pieces.push_back({.term = &term,
                      .text = word,
                      .is_wildcard = word == "%" || word == "?",
                      .is_ideograph = Y_IsIdeograph(word.data(), KitLength(word), charset) != 0});
  }
  FindTouches(text, charset, pieces);
  return pieces;
}

// Parts the wildcards that lie between two words from both, and answers whether there are any.
bool SeparateInnerWildcards(std::span<Piece> pieces, bool is_wanted) {
  bool is_any = false;
  for (size_t first = 1; first < pieces.size(); ++first) {
    if (pieces[first - 1].is_wildcard || !pieces[first].touches_previous) continue;
    size_t after = first;
    while (after < pieces.size() && pieces[after].is_wildcard && pieces[after].touches_previous) {
      ++after;
    }
    if (after == pieces.size() || !pieces[after].touches_previous) continue;
    is_any |= !pieces[first - 1].is_ideograph || !pieces[after].is_ideograph;
    if (is_wanted) pieces[first].touches_previous = pieces[after].touches_previous = false;
  }
  return is_any;
}

// How many of the first pieces touch each other, with no ideograph among them.
size_t RunLength(std::span<const Piece> pieces) {
  size_t length = 1;
  while (length < pieces.size() && pieces[length].touches_previous &&
         !pieces[length].is_ideograph && !pieces[length - 1].is_ideograph) {
    ++length;
  }
  return length;
}

bool JoinsIdeograph(const QueryNode& node, const PhraseUnit& unit) {
  const SearchContext& search = node.eval.root->search;
  const tagYKS_ColumnDict& column = node.eval.column->dict;
  if (column.keeps_ideographs_apart || HasSwitch(search, YKS_SWITCH_IDEOGRAPHS_APART)) return false;
  return HasSwitch(search, YKS_SWITCH_IDEOGRAPH_OPTIONS) ||
         (unit.length == 1 && !column.ideograph_variants);
}

// What a wildcard beside an ideograph stands for may be part of the same index word. The wildcards
// keep their meaning: '?' is one character of that word, '%' any number, none among them.
std::string IdeographPattern(std::span<const Piece> pieces, size_t at) {
  size_t first = at;
  while (first > 0 && pieces[first].touches_previous && pieces[first - 1].is_wildcard) --first;
  size_t end = at + 1;
  while (end < pieces.size() && pieces[end].touches_previous && pieces[end].is_wildcard) ++end;
  if (end - first == 1) return {};
  std::string pattern;
  for (const Piece& piece : pieces.subspan(first, end - first)) pattern += piece.text;
  return pattern;
}

}  // namespace

PhraseReading ReadPhrase(const QueryNode& node, std::string_view text,
                         std::span<const tagYKS_LEXTERM> terms, InnerWildcards inner) {
  const SearchContext& search = node.eval.root->search;
  std::vector<Piece> pieces = PiecesOf(text, terms, search.database.charset);
  PhraseReading reading;
  reading.joins_words = SeparateInnerWildcards(pieces, inner == InnerWildcards::kSeparate);

  std::string gap;     // the wildcards since the last unit
  uint32_t saved = 0;  // positions, by making one unit of several pieces
  for (size_t at = 0, length = 0; at < pieces.size(); at += length) {
    length = RunLength(std::span(pieces).subspan(at));
    const std::span<const Piece> run = std::span(pieces).subspan(at, length);
    const auto word = std::find_if(run.begin(), run.end(), [](auto& p) { return !p.is_wildcard; });
    std::string joined;
    for (const Piece& piece : run) joined += piece.text;
    if (word == run.end()) {
      if (!reading.units.empty()) gap += joined;
      continue;
    }
    reading.open_gaps += static_cast<uint32_t>(std::count(gap.begin(), gap.end(), '%'));
    reading.exact_gaps += static_cast<uint32_t>(std::count(gap.begin(), gap.end(), '?'));
    gap.clear();

    PhraseUnit& unit = reading.units.emplace_back();
    unit = {.term = word->term,
            .offset = run.front().term->offset - saved,
            .length = WordLength(word->text, search),
            .is_ideograph = word->is_ideograph};
    saved += run.back().term->offset - run.front().term->offset;
    if (length > 1) unit.pattern = std::move(joined);
    if (unit.is_ideograph && JoinsIdeograph(node, unit))
      unit.pattern = IdeographPattern(pieces, at);
  }
  return reading;
}

}  // namespace kvo
