// A decimal number of any size, exactly as it was written: what all number keys are read from and
// printed through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kvokernel.h"

namespace kernel {

// The value is 0.DIGITS times ten to the power of `exponent`. Zero has no digits and no sign.
struct Decimal {
  bool is_negative = false;
  int32_t exponent = 0;
  size_t digit_count = 0;
  char digits[YKS_VALUE_TEXT_SIZE];  // neither the first nor the last is '0'
};

// Reads a sign, digits with or without a fraction, and an exponent; only the digits are required.
std::optional<Decimal> ParseDecimal(std::string_view text);

// Prints without an exponent, adds a zero and answers the length. The number must fit, as that of
// any key does.
size_t PrintDecimal(const Decimal& number, char text[YKS_VALUE_TEXT_SIZE]);

// The keys hold 36 digits, from 1e-64 to below 1e62, and order as bytes.
bool ComposeDecimalKey(const Decimal& number, uint8_t key[YKS_BCD32_SIZE]);
Decimal DecomposeDecimalKey(const uint8_t key[YKS_BCD32_SIZE]);

}  // namespace kernel
