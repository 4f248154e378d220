// Numbers, from text to key and back.
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "text/decimal.h"
#include "text/keys.h"
#include "text/value_text.h"

namespace kernel {
namespace {

struct WrittenNumber {
  char buffer[YKS_VALUE_TEXT_SIZE];
  std::string_view text;  // in ASCII and without a plus sign
  Decimal value;
};

bool ReadNumber(const char* text, int32_t charset, WrittenNumber& number) {
  const std::optional<std::string_view> narrow = NarrowValueText(text, charset, number.buffer);
  const std::optional<Decimal> value = narrow ? ParseDecimal(*narrow) : std::nullopt;
  if (!value) return false;
  number.text = narrow->substr(narrow->starts_with('+') ? 1 : 0);
  number.value = *value;
  return true;
}

template <typename Real>
bool ComposeReal(std::string_view text, void* key) {
  Real value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
    return false;
  if (value == 0) value = 0;  // equal numbers have equal keys, so zero has no sign
  std::memcpy(key, &value, sizeof value);
  return true;
}

// The lowest integer of a type has no key: its place is taken by "no value".
template <typename Integer>
bool ComposeInteger(const Decimal& number, void* key) {
  using Biased = std::make_unsigned_t<Integer>;
  constexpr Biased kBias = std::numeric_limits<Integer>::max();
  if (number.exponent < static_cast<int32_t>(number.digit_count)) return false;
  Biased magnitude = 0;
  for (size_t i = 0; i < static_cast<size_t>(number.exponent); ++i) {
    const auto digit = static_cast<Biased>(i < number.digit_count ? number.digits[i] - '0' : 0);
    if (magnitude > (kBias - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  const Biased biased = number.is_negative ? kBias - magnitude : kBias + magnitude;
  std::memcpy(key, &biased, sizeof biased);
  return true;
}

bool ComposeKey(const WrittenNumber& number, uint8_t key_type, void* key) {
  switch (key_type) {
    case YKS_KEY_FLOAT:
      return ComposeReal<float>(number.text, key);
    case YKS_KEY_DOUBLE:
      return ComposeReal<double>(number.text, key);
    case YKS_KEY_INT32:
      return ComposeInteger<int32_t>(number.value, key);
    case YKS_KEY_LARGE:
      return ComposeInteger<int64_t>(number.value, key);
    case YKS_KEY_BCD32:
      return ComposeDecimalKey(number.value, static_cast<uint8_t*>(key));
    default:
      return false;
  }
}

template <typename Real>
size_t PrintReal(const void* key, char text[YKS_VALUE_TEXT_SIZE]) {
  const auto value = LoadKey<Real>(key);
  if (!std::isfinite(value)) return 0;
  const char* end =
      std::to_chars(text, text + YKS_VALUE_TEXT_SIZE, value, std::chars_format::scientific).ptr;
  return PrintDecimal(*ParseDecimal({text, static_cast<size_t>(end - text)}), text);
}

template <typename Integer>
size_t PrintInteger(const void* key, char text[YKS_VALUE_TEXT_SIZE]) {
  using Biased = std::make_unsigned_t<Integer>;
  constexpr Biased kBias = std::numeric_limits<Integer>::max();
  const auto value = static_cast<Integer>(LoadKey<Biased>(key) - kBias);
  return static_cast<size_t>(std::to_chars(text, text + YKS_VALUE_TEXT_SIZE, value).ptr - text);
}

size_t PrintKey(const void* key, uint8_t key_type, char text[YKS_VALUE_TEXT_SIZE]) {
  if (IsNoValueKey(key, KeySize(key_type))) return 0;
  switch (key_type) {
    case YKS_KEY_FLOAT:
      return PrintReal<float>(key, text);
    case YKS_KEY_DOUBLE:
      return PrintReal<double>(key, text);
    case YKS_KEY_INT32:
      return PrintInteger<int32_t>(key, text);
    case YKS_KEY_LARGE:
      return PrintInteger<int64_t>(key, text);
    case YKS_KEY_BCD32:
      return PrintDecimal(DecomposeDecimalKey(static_cast<const uint8_t*>(key)), text);
    default:
      return 0;
  }
}

}  // namespace
}  // namespace kernel

int YKF_ValidateNumber(const char* text, int32_t charset) {
  kernel::WrittenNumber number;
  if (kernel::ReadNumber(text, charset, number)) return 1;
  return kernel::FailOnValue(YKE_BAD_NUMBER, text, charset);
}

size_t YKF_InputNumber(void* key, const char* text, uint8_t key_type, int32_t charset) {
  kernel::WrittenNumber number;
  if (kernel::ReadNumber(text, charset, number) && kernel::ComposeKey(number, key_type, key)) {
    return kernel::KeySize(key_type);
  }
  return kernel::FailOnValue(YKE_BAD_NUMBER, text, charset);
}

size_t YKF_PrintNumber(char text[YKS_VALUE_TEXT_SIZE], const void* key, uint8_t key_type) {
  const size_t length = kernel::PrintKey(key, key_type, text);
  text[length] = '\0';
  return length;
}
