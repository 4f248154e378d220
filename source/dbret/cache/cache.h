// The retrieval cache as a whole: the bodies of its exports. With it a request gets exactly what it
// would get without. cache/cache_running.h tells whether it runs.
#pragma once

#include <cstdint>

#include "kvosearch.h"

namespace kvo {

// Appends a line of statistics to "debug.log" beside the histories.
bool CacheDebugLog();

// The bodies of the four exports.
int32_t CacheStart(const tagYKS_RETCacheCFG* config);
// False, with the cache still running, when it cannot put the files of every result that a history
// lists on disk: they stay in memory until a later shut.
bool CacheShut();
int32_t CacheLoad(const tagYKS_RETSource* source, const char* column, YKF_LoadCallback callback,
                  void* argument);
void CacheIdle();

}  // namespace kvo
