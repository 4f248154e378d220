// What the host has set for all sorts, through order.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kvokernel.h"

namespace kvo {

struct AgeClasses {
  std::array<float, YKS_AGE_LIMITS + 1> factors;  // of the relevance, from the youngest class on
  std::array<uint32_t, YKS_AGE_LIMITS> limits;    // in days
};

const AgeClasses& SortAgeClasses();
// In bytes.
size_t SortMemoryBudget();

}  // namespace kvo
