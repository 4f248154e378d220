// The weight of a text is about the square root of its number of words, and is kept as one byte.
#pragma once

#include <array>
#include <cstdint>

namespace kernel {

// Exact up to 40 words, and within 5 percent of the count from there to over a million.
uint8_t WeightByte(uint64_t word_count);

// The weight that each byte stands for.
const std::array<float, 256>& RecordWeights();

}  // namespace kernel
