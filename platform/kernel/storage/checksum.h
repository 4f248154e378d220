#pragma once

#include <cstdint>
#include <span>

namespace kernel {

// Tells damaged bytes from the ones that were written, at about the speed of reading them. It is
// no defence against a forger.
uint64_t Checksum(std::span<const uint8_t> bytes);

}  // namespace kernel
