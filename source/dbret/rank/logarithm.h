// The natural logarithm of a count, from a table for the counts that are common.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace kvo {

// Entry i is ln(i + 1). Filled when the engine starts, and only read afterwards.
inline std::array<float, 16384> log_of_next;

inline void RelevanceLogTableBuild() {
  for (size_t i = 0; i < log_of_next.size(); ++i) {
    log_of_next[i] = static_cast<float>(std::log(static_cast<double>(i + 1)));
  }
}

// ln(count + 1), where beyond the table the 1 makes no difference.
inline float RelevanceLog(uint32_t count) {
  return count < log_of_next.size() ? log_of_next[count] : static_cast<float>(std::log(count));
}

}  // namespace kvo
