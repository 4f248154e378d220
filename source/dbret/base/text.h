// Text in the three character sets. Whatever scans a text steps over whole characters.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jxrkit.h"

namespace kvo {

// A Y_CHARSET_ code; any other value is a single-byte set.
using Charset = int32_t;
inline constexpr Charset kNoCharset = 0;

inline Charset ProcessCharset() { return Y_LocaleCharset(Y_LOCALE_PROCESS); }
// The character set of names and prompts.
inline Charset InternalCharset() { return Y_LocaleCharset(Y_LOCALE_INTERNAL); }

// The bytes of the character that starts at `at`, which lies inside the text.
inline size_t CharLength(std::string_view text, size_t at, Charset charset) {
  return Y_CharLength(text.data() + at, text.size() - at, charset);
}
inline std::string_view CharAt(std::string_view text, size_t at, Charset charset) {
  return text.substr(at, CharLength(text, at, charset));
}
// The length of a text as the kit wants it.
inline ptrdiff_t KitLength(std::string_view text) { return static_cast<ptrdiff_t>(text.size()); }

constexpr bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAsciiControl(char c) { return (c >= 0 && c < ' ') || c == '\x7F'; }
constexpr bool IsWildcard(char c) { return c == '%' || c == '?'; }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Both ignore the case of ASCII letters only, as keywords and names do.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

std::string_view TrimSpace(std::string_view text);

// Reading a text from a place on, as the query lexers do. A place at or beyond the end holds zero.
constexpr char CharOrZero(std::string_view text, size_t at) {
  return at < text.size() ? text[at] : '\0';
}
// The first place from `at` on that holds no ASCII white space.
constexpr size_t SkipSpaceFrom(std::string_view text, size_t at) {
  while (IsAsciiSpace(CharOrZero(text, at))) ++at;
  return at;
}
// Moves `at` past `c` and the white space after it, if `c` stands there.
constexpr bool AcceptAt(std::string_view text, size_t& at, char c) {
  if (CharOrZero(text, at) != c) return false;
  at = SkipSpaceFrom(text, at + 1);
  return true;
}
std::string ToLower(std::string_view text, Charset charset);
std::string ToUpper(std::string_view text, Charset charset);

// The text in another character set, or as it is when either set is none. `flags` are the kit's.
std::optional<std::string> ConvertText(std::string_view text, Charset from, Charset to,
                                       uint32_t flags = 0);
// The text as an error's prompt.
std::string AsPrompt(std::string_view text, Charset charset);

// The value of a text that is nothing but a whole number from `low` to `high`.
std::optional<uint32_t> WholeNumber(std::string_view text, uint32_t low = 0,
                                    uint32_t high = UINT32_MAX);

// What separates the items of a host's column lists and sort keys.
inline constexpr char kListSeparators[] = "\t ,;";

// The non-empty pieces between separators, trimmed of blanks.
std::vector<std::string> SplitList(std::string_view text, const char* separators, Charset charset);
std::string JoinList(std::span<const std::string> pieces, char separator);

// A host's text, which may be null.
inline std::string_view TextOf(const char* text) { return text != nullptr ? text : ""; }

// The text of a fixed field, which need not be terminated.
template <size_t kSize>
std::string_view FieldText(const char (&field)[kSize]) {
  return {field, static_cast<size_t>(std::find(field, field + kSize, '\0') - field)};
}

// Fills a fixed field, cutting the text to leave room for its zero.
template <size_t kSize>
void SetField(char (&field)[kSize], std::string_view text) {
  std::fill(std::copy_n(text.begin(), std::min(text.size(), kSize - 1), field), field + kSize,
            '\0');
}

}  // namespace kvo
