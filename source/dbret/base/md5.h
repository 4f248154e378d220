// The MD5 message digest (RFC 1321).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace kvo {

using Digest = std::array<uint8_t, 16>;

struct Md5 {
  std::array<uint32_t, 4> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  uint64_t length = 0;
  std::array<std::byte, 64> block{};  // the bytes since the last whole block
};

void Md5Update(Md5& md5, std::span<const std::byte> bytes);
Digest Md5Final(Md5 md5);

// Adds numbers, codes and digests.
template <typename... Values>
void Md5Add(Md5& md5, const Values&... values) {
  static_assert(
      ((std::has_unique_object_representations_v<Values> && !std::is_pointer_v<Values>)&&...));
  (Md5Update(md5, std::as_bytes(std::span(&values, 1))), ...);
}

// Adds a text with its length, so that no part of it can be taken for what follows.
inline void Md5AddText(Md5& md5, std::string_view text) {
  Md5Add(md5, static_cast<uint32_t>(text.size()));
  Md5Update(md5, std::as_bytes(std::span(text)));
}

}  // namespace kvo
