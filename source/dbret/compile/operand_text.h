// The texts of a query as they are searched.
//
// A normalised text has no quotes, no white space around it and one blank between its words; what
// stood in quotes keeps its blanks. A backslash stays only before '%', '?' and itself, which are
// then ordinary characters, so the text can serve as a pattern.
#pragma once

#include <string>
#include <string_view>

#include "base/text.h"

namespace kvo {

// In a normalised list these stand for ',' and " TO ".
inline constexpr char kItemSeparator = '\x01';
inline constexpr char kBoundSeparator = '\x02';
// Between the quotes of a word list, where it does not end a word.
inline constexpr char kQuotedBlank = '\x03';

std::string OperandTextConvert(std::string_view text, Charset charset);
// For a list of values and ranges.
std::string OperandRangeConvert(std::string_view text, Charset charset);
// For words of which each counts by itself. Quotes stay, with their escapes, to hold several
// together.
std::string OperandListConvert(std::string_view text, Charset charset);
// For a SPELL pattern, in which braces and commas keep their escapes too.
std::string OperandSpellConvert(std::string_view text, Charset charset);

// The value that a normalised text stands for when it is not taken as a pattern.
std::string UnescapeOperand(std::string_view text, Charset charset);
// The normalised text that stands for just this value.
std::string EscapeOperand(std::string_view value, Charset charset);

// Whether a normalised text holds a wildcard that is not escaped.
bool WordHasWildcard(std::string_view text, Charset charset);
// Whether a text is nothing but wildcards, with or without white space.
bool WildcardOnlyText(std::string_view text);

// Calls `visit(character, is_escaped)` for each character of a text but the escaping backslashes.
template <typename Visit>
void ForEachOperandChar(std::string_view text, Charset charset, Visit&& visit) {
  for (size_t at = 0; at < text.size();) {
    const bool is_escaped = text[at] == '\\' && at + 1 < text.size();
    if (is_escaped) ++at;
    const std::string_view character = CharAt(text, at, charset);
    at += character.size();
    visit(character, is_escaped);
  }
}

}  // namespace kvo
