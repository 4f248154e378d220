// Numbers, dates and strings in the kernel's key encodings. A type is a YKS_KEY_ code.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "kvokernel.h"

namespace kvo {

using KeyType = uint8_t;

// None for a column whose values have no order.
std::optional<KeyType> KeyTypeOf(const tagYKS_ColumnDict& column);
inline bool IsNumberKey(KeyType type) { return type <= YKS_KEY_BCD32; }
// 0 for a string, which ends with its zero.
size_t KeyWidth(KeyType type);
// The key for "no value"; that of a string with its zero.
std::string_view NoValueKey(KeyType type);
bool IsNoValueKey(KeyType type, const char* key);

// "No value" comes last in both directions.
YKF_KeyCompare KeyComparator(KeyType type, bool ascending);
// The same for keys of two types: numbers compare by value, and anything else by its text.
int SortKeyCompareMixed(KeyType a_type, const char* a, KeyType b_type, const char* b,
                        bool ascending);

const char* PrintKey(KeyType type, const char* key, char (&text)[YKS_VALUE_TEXT_SIZE]);
// The double nearest to the text that a number prints as.
double NumberValue(KeyType type, const char* key);

template <typename T>
T LoadKey(const void* key) {
  T value;
  std::memcpy(&value, key, sizeof value);
  return value;
}

// An integer is stored with the largest positive one added.
template <typename Integer>
Integer IntegerValue(const char* key) {
  using Biased = std::make_unsigned_t<Integer>;
  return static_cast<Integer>(LoadKey<Biased>(key) - Biased{std::numeric_limits<Integer>::max()});
}

// A prefix is a key boiled down to one number: of two keys of one type, the one with the lower
// prefix comes first.
using KeyPrefix = uint64_t;
inline constexpr KeyPrefix kLastPrefix = UINT64_MAX;  // that of "no value"

// Whether equal prefixes also mean equal keys.
inline bool PrefixIsWholeKey(KeyType type) {
  return type != YKS_KEY_BCD32 && type != YKS_KEY_STRING;
}

// The ascending prefix of a number that is not NaN: its bits, with the negative ones mirrored.
inline KeyPrefix RealPrefix(double value) {
  constexpr uint64_t kSign = uint64_t{1} << 63;
  const auto bits = std::bit_cast<uint64_t>(value + 0.0);
  return (bits & kSign) != 0 ? ~bits : bits | kSign;
}

inline KeyPrefix BytesPrefix(const char* key, size_t length) {
  KeyPrefix prefix = 0;
  for (size_t i = 0; i < sizeof prefix; ++i) {
    prefix = prefix << 8 | (i < length ? static_cast<uint8_t>(key[i]) : 0);
  }
  return prefix;
}

template <KeyType kType>
KeyPrefix PrefixOf(const char* key, bool ascending) {
  KeyPrefix prefix = 0;
  if constexpr (kType == YKS_KEY_FLOAT || kType == YKS_KEY_DOUBLE) {
    const double value = LoadKey<std::conditional_t<kType == YKS_KEY_FLOAT, float, double>>(key);
    if (value != value) return kLastPrefix;
    prefix = RealPrefix(value);
  } else if constexpr (kType == YKS_KEY_INT32) {
    prefix = LoadKey<uint32_t>(key);
    if (prefix == UINT32_MAX) return kLastPrefix;
  } else if constexpr (kType == YKS_KEY_LARGE) {
    prefix = LoadKey<uint64_t>(key);
    if (prefix == UINT64_MAX) return kLastPrefix;
  } else {
    const size_t length = kType == YKS_KEY_STRING ? std::strlen(key)
                          : kType == YKS_KEY_DATE ? size_t{YKS_DATE_SIZE}
                                                  : size_t{YKS_BCD32_SIZE};
    if (key[0] == '\xFF' && IsNoValueKey(kType, key)) return kLastPrefix;
    prefix = std::min(BytesPrefix(key, length), kLastPrefix - 1);
  }
  return ascending ? prefix : kLastPrefix - 1 - prefix;
}

// Calls `work` with the type as a constant, so that a loop inside it is compiled for that type.
template <typename Work>
auto WithKeyType(KeyType type, Work&& work) {
  switch (type) {
    case YKS_KEY_FLOAT:
      return work(std::integral_constant<KeyType, YKS_KEY_FLOAT>{});
    case YKS_KEY_DOUBLE:
      return work(std::integral_constant<KeyType, YKS_KEY_DOUBLE>{});
    case YKS_KEY_INT32:
      return work(std::integral_constant<KeyType, YKS_KEY_INT32>{});
    case YKS_KEY_LARGE:
      return work(std::integral_constant<KeyType, YKS_KEY_LARGE>{});
    case YKS_KEY_BCD32:
      return work(std::integral_constant<KeyType, YKS_KEY_BCD32>{});
    case YKS_KEY_DATE:
      return work(std::integral_constant<KeyType, YKS_KEY_DATE>{});
    default:
      return work(std::integral_constant<KeyType, YKS_KEY_STRING>{});
  }
}

}  // namespace kvo
