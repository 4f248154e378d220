/*
 * Converts numbers between text, an exact decimal form and a fixed-size key whose bytes order as
 * the numbers do. ParseDecimal reads text into a Decimal and ComposeDecimalKey packs that into a
 * key; DecomposeDecimalKey and PrintDecimal lead back. Both ways of making a Decimal end in
 * Normalize, so that equal numbers share one form and zero has a single key.
 */
#include "text/decimal.h"

#include <algorithm>
#include <charconv>

#include "text/value_text.h"

namespace kernel {
namespace {

// A key is a head byte and three big-endian groups of twelve digits. The head lies above or below
// that of zero by the biased exponent, and a negative number has its groups inverted, so that a
// larger number has larger bytes.
constexpr int32_t kZeroHead = 0x80;
constexpr int32_t kExponentBias = 64;
// Keeps the biased exponent at 1 or more, so that no other number shares the head of zero.
constexpr int32_t kLowestExponent = -63;
constexpr int32_t kHighestExponent = 62;  // keeps the head below that of "no value"
constexpr size_t kGroups = 3;
// Five bytes count to about 1.0995e12, just enough for twelve digits.
constexpr size_t kGroupBytes = 5;
constexpr size_t kGroupDigits = 12;
static_assert(1 + kGroups * kGroupBytes == YKS_BCD32_SIZE);

constexpr uint32_t kLargestWrittenExponent = 9999;

std::optional<int32_t> ParseExponent(std::string_view text) {
  const bool is_negative = TakeSign(text);
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole rest must be digits: "1e" and "1e5x" fail here, and so does a second sign, since
  // from_chars takes none for an unsigned type.
  if (error != std::errc() || end != text.data() + text.size() || value > kLargestWrittenExponent) {
    return std::nullopt;
  }
  return is_negative ? -static_cast<int32_t>(value) : static_cast<int32_t>(value);
}

// Trailing zeros can go without touching the exponent, because the digits stand behind the point:
// "500" becomes 5 with exponent 3. Zero also loses the sign and exponent that "-0.00" has left
// behind.
void Normalize(Decimal& number) {
  while (number.digit_count > 0 && number.digits[number.digit_count - 1] == '0') {
    --number.digit_count;
  }
  if (number.digit_count > 0) return;
  number.is_negative = false;
  number.exponent = 0;
}

char DigitAt(const Decimal& number, size_t index) {
  return index < number.digit_count ? number.digits[index] : '0';
}

}  // namespace

std::optional<Decimal> ParseDecimal(std::string_view text) {
  Decimal number;
  // Bounds the digits by the array before any is stored.
  if (text.size() > sizeof number.digits) return std::nullopt;
  number.is_negative = TakeSign(text);
  if (const size_t mark = text.find_first_of("eE"); mark != text.npos) {
    const std::optional<int32_t> exponent = ParseExponent(text.substr(mark + 1));
    if (!exponent) return std::nullopt;
    number.exponent = *exponent;
    text = text.substr(0, mark);
  }
  if (text.empty() || text == ".") return std::nullopt;

  bool in_fraction = false;
  for (const char c : text) {
    if (c == '.' && !in_fraction) {
      in_fraction = true;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    } else if (c != '0' || number.digit_count > 0) {
      // The exponent counts from the first digit that is not a leading zero. "12.5e3" starts at 3
      // and ends as 125 with exponent 5; "0.0012" becomes 12 with exponent -2.
      number.digits[number.digit_count++] = c;
      if (!in_fraction) ++number.exponent;
    } else if (in_fraction) {
      --number.exponent;
    }
  }
  Normalize(number);
  return number;
}

size_t PrintDecimal(const Decimal& number, char text[YKS_VALUE_TEXT_SIZE]) {
  const auto whole_digits = static_cast<size_t>(std::max(number.exponent, 0));
  char* out = text;
  if (number.is_negative) *out++ = '-';
  if (whole_digits == 0) *out++ = '0';
  // Places beyond the stored digits are zeros: 125 with exponent 5 prints as "12500".
  for (size_t i = 0; i < whole_digits; ++i) *out++ = DigitAt(number, i);
  if (number.digit_count > whole_digits) {
    *out++ = '.';
    out = std::fill_n(out, std::max(-number.exponent, 0), '0');
    out = std::copy(number.digits + whole_digits, number.digits + number.digit_count, out);
  }
  *out = '\0';
  return static_cast<size_t>(out - text);
}

// Refuses what the key cannot hold instead of rounding it, and leaves `key` untouched then.
bool ComposeDecimalKey(const Decimal& number, uint8_t key[YKS_BCD32_SIZE]) {
  if (number.digit_count > kGroups * kGroupDigits || number.exponent < kLowestExponent ||
      number.exponent > kHighestExponent) {
    return false;
  }
  // 12.5 has exponent 2, so its head is 0x80 + 66 = 0xC2, and that of -12.5 is 0x3E. Zero is set
  // apart because its exponent of 0 would place it among the ordinary numbers.
  const int32_t magnitude = number.digit_count == 0 ? 0 : number.exponent + kExponentBias;
  *key++ = static_cast<uint8_t>(number.is_negative ? kZeroHead - magnitude : kZeroHead + magnitude);
  for (size_t group = 0; group < kGroups; ++group) {
    uint64_t value = 0;
    for (size_t i = 0; i < kGroupDigits; ++i) {
      value = value * 10 + static_cast<uint64_t>(DigitAt(number, group * kGroupDigits + i) - '0');
    }
    // This also sets the three high bytes, which are not written.
    if (number.is_negative) value = ~value;
    for (size_t i = kGroupBytes; i-- > 0;) *key++ = static_cast<uint8_t>(value >> (8 * i));
  }
  return true;
}

Decimal DecomposeDecimalKey(const uint8_t key[YKS_BCD32_SIZE]) {
  Decimal number;
  const int32_t head = *key++ - kZeroHead;
  number.is_negative = head < 0;
  number.exponent = (number.is_negative ? -head : head) - kExponentBias;
  number.digit_count = kGroups * kGroupDigits;
  for (size_t group = 0; group < kGroups; ++group) {
    uint64_t value = 0;
    for (size_t i = 0; i < kGroupBytes; ++i, ++key) {
      // The cast drops the high bits that the inversion sets after promotion to int.
      value = value << 8 | static_cast<uint8_t>(number.is_negative ? ~*key : *key);
    }
    for (size_t i = kGroupDigits; i-- > 0; value /= 10) {
      number.digits[group * kGroupDigits + i] = static_cast<char>('0' + value % 10);
    }
  }
  // Cuts the padding up to 36 digits, and resets the exponent of -64 that the head of zero yields.
  Normalize(number);
  return number;
}

}  // namespace kernel
