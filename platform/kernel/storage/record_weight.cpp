#include "storage/record_weight.h"

#include <algorithm>
#include <cmath>

namespace kernel {
namespace {

// The fewest words of a text with each weight byte.
constexpr std::array<uint32_t, 256> kWordCounts = [] {
  std::array<uint32_t, 256> counts = {};
  for (size_t i = 1; i < counts.size(); ++i) {
    counts[i] = counts[i - 1] + std::max<uint32_t>(1, counts[i - 1] / 20);
  }
  return counts;
}();

}  // namespace

uint8_t WeightByte(uint64_t word_count) {
  const auto above = std::upper_bound(kWordCounts.begin(), kWordCounts.end(), word_count);
  return static_cast<uint8_t>(above - kWordCounts.begin() - 1);
}

const std::array<float, 256>& RecordWeights() {
  static const std::array<float, 256> weights = [] {
    std::array<float, 256> roots;
    for (size_t i = 0; i < roots.size(); ++i) {
      // Scores are divided by the weight, so even that of an empty text is not 0.
      roots[i] = std::sqrt(static_cast<float>(std::max<uint32_t>(1, kWordCounts[i])));
    }
    return roots;
  }();
  return weights;
}

}  // namespace kernel
