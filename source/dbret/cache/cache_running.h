// Whether the retrieval cache runs, and how much it holds: what the stages before it ask of it.
#pragma once

#include <cstdint>

namespace kvo {

bool CacheRunning();
// What it holds now; 0 when it is not running.
uint32_t CacheSizeMB();

}  // namespace kvo
