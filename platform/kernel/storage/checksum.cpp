#include "storage/checksum.h"

#include <array>
#include <bit>
#include <cstring>

namespace kernel {
namespace {

// One-to-one in each argument, so that a change within one word always changes the sum.
uint64_t Mix(uint64_t sum, uint64_t word) {
  constexpr uint64_t kOddMultiplier = 0xD1B54A32D192ED03;
  return std::rotl(sum ^ word, 29) * kOddMultiplier;
}

}  // namespace

uint64_t Checksum(std::span<const uint8_t> bytes) {
  uint64_t sum = bytes.size();
  std::array<uint64_t, 4> lanes = {1, 2, 3, 4};  // independent, so that they run side by side
  std::array<uint64_t, 4> words;
  for (; bytes.size() >= sizeof words; bytes = bytes.subspan(sizeof words)) {
    std::memcpy(words.data(), bytes.data(), sizeof words);
    lanes = {Mix(lanes[0], words[0]), Mix(lanes[1], words[1]), Mix(lanes[2], words[2]),
             Mix(lanes[3], words[3])};
  }
  for (const uint64_t lane : lanes) sum = Mix(sum, lane);
  for (const uint8_t byte : bytes) sum = Mix(sum, byte);
  return sum;
}

}  // namespace kernel
