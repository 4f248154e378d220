// Small rules about names and texts that the whole kernel shares.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kvokernel.h"

namespace kernel {

inline std::string_view TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

inline bool SameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

// Fills a field of a public structure with as much of the text as fits, and zeros.
template <size_t kSize>
void CopyText(char (&field)[kSize], std::string_view text) {
  std::fill(field + text.copy(field, kSize - 1), field + kSize, '\0');
}

// The longest start of the text that is whole characters and at most `limit` bytes.
inline std::string_view CutAtCharacter(std::string_view text, size_t limit, int32_t charset) {
  if (text.size() <= limit) return text;
  for (size_t end = 0;;) {
    const size_t next = end + Y_CharLength(&text[end], text.size() - end, charset);
    if (next > limit) return text.substr(0, end);
    end = next;
  }
}

inline void LowerCase(std::string& text, int32_t charset) {
  Y_ToLowerStr(text.data(), static_cast<ptrdiff_t>(text.size()), charset);
}

// Takes the text before the first `separator` off `rest`, with the separator. That must be a byte
// which is no part of any multi-byte character: one below '0', or ';'.
inline std::string_view TakePiece(std::string_view& rest, char separator) {
  const std::string_view piece = rest.substr(0, rest.find(separator));
  rest.remove_prefix(std::min(piece.size() + 1, rest.size()));
  return piece;
}

}  // namespace kernel
