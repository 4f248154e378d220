// The orders and the printers of the typed keys.
#include "text/keys.h"

#include <array>
#include <cmath>
#include <limits>
#include <string_view>

namespace kernel {
namespace {

constexpr int kAscending = 1;
constexpr int kDescending = -1;

constexpr char kNoString[] = "\xFF";
// Set bits throughout read as a NaN, as the largest unsigned integer and as a key of kNoValueByte,
// so one constant serves all types but strings.
constexpr auto kNoValue = [] {
  std::array<uint8_t, YKS_BCD32_SIZE> key{};
  key.fill(kNoValueByte);
  return key;
}();

// Gives -1, 0 or 1 without a subtraction, which could wrap for unsigned keys. A NaN yields 0,
// which Directed then ignores.
template <typename T>
int Order(T a, T b) {
  return (a > b) - (a < b);
}

// "No value" comes last in both directions.
int Directed(bool a_is_missing, bool b_is_missing, int order, int direction) {
  // A missing key counts as 1 against 0 and is not multiplied by the direction; two missing keys
  // are equal.
  return a_is_missing || b_is_missing ? Order(a_is_missing, b_is_missing) : order * direction;
}

// Any NaN counts as "no value", whatever its bits.
template <typename Real>
int CompareReals(const void* a, const void* b, int direction) {
  const auto x = LoadKey<Real>(a);
  const auto y = LoadKey<Real>(b);
  return Directed(std::isnan(x), std::isnan(y), Order(x, y), direction);
}

// Keys are compared as unsigned numbers, and the largest one is reserved for "no value".
template <typename Biased>
int CompareIntegers(const void* a, const void* b, int direction) {
  constexpr Biased kMissing = std::numeric_limits<Biased>::max();
  const auto x = LoadKey<Biased>(a);
  const auto y = LoadKey<Biased>(b);
  return Directed(x == kMissing, y == kMissing, Order(x, y), direction);
}

// Only the sign of what memcmp returns is defined, so Order reduces it before the direction is
// applied.
template <size_t kSize>
int CompareBytes(const void* a, const void* b, int direction) {
  return Directed(IsNoValueKey(a, kSize), IsNoValueKey(b, kSize),
                  Order(std::memcmp(a, b, kSize), 0), direction);
}

// Only the single byte 0xFF means "no value"; a longer string that starts with it is ordinary. The
// second byte is read only after the first has matched, so an empty string is not overrun.
int CompareStrings(const void* a, const void* b, int direction) {
  const auto* x = static_cast<const char*>(a);
  const auto* y = static_cast<const char*>(b);
  const auto is_missing = [](const char* text) { return text[0] == kNoString[0] && text[1] == 0; };
  return Directed(is_missing(x), is_missing(y), Order(std::strcmp(x, y), 0), direction);
}

// Without a key this answers the "no value" key itself, not a text, and leaves `text` untouched.
// Otherwise it answers `text`, which stays empty for a date or string without value.
const void* PrintKey(const void* key, uint8_t key_type, char text[YKS_VALUE_TEXT_SIZE]) {
  if (key == nullptr) {
    return key_type == YKS_KEY_STRING ? static_cast<const void*>(kNoString) : kNoValue.data();
  }
  text[0] = '\0';
  if (key_type == YKS_KEY_STRING) {
    const std::string_view value = static_cast<const char*>(key);
    // The copy answers the length it took, which is where the terminator goes; longer strings are
    // cut.
    if (value != kNoString) text[value.copy(text, YKS_VALUE_TEXT_SIZE - 1)] = '\0';
  } else if (key_type != YKS_KEY_DATE) {
    YKF_PrintNumber(text, key, key_type);
  } else if (!IsNoValueKey(key, YKS_DATE_SIZE)) {
    tagYKS_Date date;
    YKF_DecomposeDate(&date, static_cast<const uint8_t*>(key));
    YKF_PrintDate(text, &date);
  }
  return text;
}

}  // namespace
}  // namespace kernel

// `Compare` is pasted behind `kernel::`, so it is named without its namespace. A template argument
// list with a comma in it would fall apart into two macro arguments.
#define KVO_DEFINE_KEY_TYPE(Type, key_type, Compare)                           \
  int Type##KeyCompare(const void* a, const void* b) {                         \
    return kernel::Compare(a, b, kernel::kAscending);                          \
  }                                                                            \
  int Type##KeyCompareDescent(const void* a, const void* b) {                  \
    return kernel::Compare(a, b, kernel::kDescending);                         \
  }                                                                            \
  const void* Type##KeyDume(const void* key, char text[YKS_VALUE_TEXT_SIZE]) { \
    return kernel::PrintKey(key, key_type, text);                              \
  }

KVO_DEFINE_KEY_TYPE(Float, YKS_KEY_FLOAT, CompareReals<float>)
KVO_DEFINE_KEY_TYPE(Double, YKS_KEY_DOUBLE, CompareReals<double>)
KVO_DEFINE_KEY_TYPE(Int32, YKS_KEY_INT32, CompareIntegers<uint32_t>)
KVO_DEFINE_KEY_TYPE(Large, YKS_KEY_LARGE, CompareIntegers<uint64_t>)
KVO_DEFINE_KEY_TYPE(BCD32, YKS_KEY_BCD32, CompareBytes<YKS_BCD32_SIZE>)
KVO_DEFINE_KEY_TYPE(Date, YKS_KEY_DATE, CompareBytes<YKS_DATE_SIZE>)
KVO_DEFINE_KEY_TYPE(String, YKS_KEY_STRING, CompareStrings)
