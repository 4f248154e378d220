// The numbers by which records and results are known.
#pragma once

#include <cstdint>

namespace kvo {

using RecordId = uint32_t;
// Record ids are walked downwards: from above every id to none.
inline constexpr RecordId kBeforeFirstRecord = 0xFFFFFFFF;
inline constexpr RecordId kNoRecord = 0;

using ResultNumber = uint16_t;
inline constexpr ResultNumber kNoResult = 0;

inline constexpr uint32_t kUnlimited = 0xFFFFFFFF;

}  // namespace kvo
