// Code points as UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace kernel {

inline constexpr char32_t kLastCodePoint = 0x10FFFF;

// Whether the number is that of a character which a text can hold.
constexpr bool IsTextCodePoint(char32_t code) {
  return code != 0 && code <= kLastCodePoint && (code < 0xD800 || code > 0xDFFF);
}

// Short enough to allocate nothing.
inline std::string EncodeUtf8(char32_t code) {
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  const size_t length = code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  std::string bytes(length, '\0');
  for (size_t i = length - 1; i > 0; --i, code >>= 6) {
    bytes[i] = static_cast<char>(0x80 | (code & 0x3F));
  }
  bytes[0] = static_cast<char>(0xFF00u >> length | code);
  return bytes;
}

}  // namespace kernel
