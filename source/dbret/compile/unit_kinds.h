// What the position units of an index hold, by the index's unit kind.
#pragma once

#include <cstdint>

namespace kvo {

// A kind that is not known holds nothing.
constexpr bool KindHasWidePositions(uint8_t kind) { return kind == 11 || kind == 12; }
constexpr bool KindHasPositions(uint8_t kind) {
  return (kind >= 1 && kind <= 8) || KindHasWidePositions(kind);
}
constexpr bool KindHasSegments(uint8_t kind) { return kind >= 5 && kind <= 8; }
constexpr bool KindHasSentences(uint8_t kind) {
  return kind == 3 || kind == 4 || kind == 7 || kind == 8;
}
constexpr bool KindHasAttributes(uint8_t kind) { return KindHasPositions(kind) && kind % 2 == 0; }

}  // namespace kvo
