// The texts that numbers and dates are read from.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kvokernel.h"

namespace kernel {

// Copies a value's text to `out` without the blanks around it and with full-width forms made ASCII.
// Nothing when it holds any other character or does not fit.
std::optional<std::string_view> NarrowValueText(const char* text, int32_t charset,
                                                char (&out)[YKS_VALUE_TEXT_SIZE]);

// Takes a leading sign off and answers whether it was a minus.
bool TakeSign(std::string_view& text);

// Records `code`, with the value as its prompt, and answers false.
bool FailOnValue(int32_t code, const char* text, int32_t charset);

}  // namespace kernel
