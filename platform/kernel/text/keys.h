// What the keys of all number and date types have in common.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kvokernel.h"

namespace kernel {

inline constexpr uint8_t kNoValueByte = 0xFF;

// The bytes of a key; 0 for a string, which has no fixed size, and for an unknown type.
constexpr size_t KeySize(uint8_t key_type) {
  switch (key_type) {
    case YKS_KEY_FLOAT:
    case YKS_KEY_INT32:
      return sizeof(uint32_t);
    case YKS_KEY_DOUBLE:
    case YKS_KEY_LARGE:
      return sizeof(uint64_t);
    case YKS_KEY_BCD32:
      return YKS_BCD32_SIZE;
    case YKS_KEY_DATE:
      return YKS_DATE_SIZE;
    default:
      return 0;
  }
}

inline bool IsNoValueKey(const void* key, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(key);
  return std::all_of(bytes, bytes + size, [](uint8_t byte) { return byte == kNoValueByte; });
}

template <typename Stored>
Stored LoadKey(const void* key) {
  Stored value;
  std::memcpy(&value, key, sizeof value);
  return value;
}

}  // namespace kernel
