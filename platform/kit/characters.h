// Stepping over, decoding and encoding the characters of the three character sets.
#pragma once

#include <span>
#include <string_view>

#include "jxrkit.h"

namespace kit {

inline constexpr char32_t kNoCharacter = 0xFFFFFFFF;
inline constexpr char32_t kAsciiEnd = 0x80;
inline constexpr size_t kLongestCharacter = 6;

inline bool IsAscii(char byte) { return static_cast<uint8_t>(byte) < kAsciiEnd; }
inline bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
inline char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A text that names no character set is in UTF-8.
inline int32_t KnownCharset(int32_t charset) {
  return charset == Y_CHARSET_GB18030 || charset == Y_CHARSET_BIG5 ? charset : Y_CHARSET_UTF8;
}

// The text that a caller's pointer and length stand for.
inline std::string_view Text(const char* text, ptrdiff_t length = -1) {
  if (!text) return "";
  return length < 0 ? text : std::string_view(text, static_cast<size_t>(length));
}

// Takes the first character off a text that is not empty.
inline std::string_view TakeCharacter(std::string_view& text, int32_t charset) {
  const std::string_view character(text.data(),
                                   Y_CharLength(text.data(), text.size(), KnownCharset(charset)));
  text.remove_prefix(character.size());
  return character;
}

// The code point of one whole character; kNoCharacter when it is malformed or unassigned.
char32_t Decode(std::string_view character, int32_t charset);
// Decodes the first character of a caller's text without measuring the rest.
char32_t DecodeFirst(const char* text, ptrdiff_t length, int32_t charset);

struct Encoded {
  std::string_view View() const { return {bytes, length}; }

  char bytes[4];
  size_t length;  // 0 when the character set lacks the character
};
Encoded Encode(char32_t code_point, int32_t charset);

// Copies as many whole characters as fit with a zero after them, and answers their bytes.
size_t CopyCharacters(std::string_view text, int32_t charset, std::span<char> out);

std::string_view TrimSpace(std::string_view text);

// The special characters of a pattern; 0 for one that it does not have.
struct Wildcards {
  char any_run;
  char any_character;
  char escape;
};
bool MatchesPattern(std::string_view text, std::string_view pattern, Wildcards wildcards,
                    int32_t charset);

}  // namespace kit
