// Column values and record weights, from the cache when it holds them and else from the kernel.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/ids.h"
#include "kvokernel.h"

namespace kvo {

// The columns whose values the cache keeps: not the main text, nor documents or binary values.
std::optional<std::vector<uint32_t>> CachedColumns(const tagYKS_DatabaseDict& database);

struct CacheDataHandle;

// Null, and no error, when the cache does not serve these columns. `data` must outlive it.
std::shared_ptr<CacheDataHandle> CacheDataOpen(tagYKS_DATADesc& data,
                                               std::span<const uint32_t> columns);
// As YKF_GetDBDataColumn, for one of the handle's columns, or straight from the kernel when the
// handle is null. The values stay valid while the handle and `data` do.
bool CacheDataRead(CacheDataHandle* handle, tagYKS_DATADesc& data, uint32_t column,
                   std::span<const RecordId> records, std::span<tagYKS_DATAValue> values);

struct CacheWeightHandle;

std::shared_ptr<CacheWeightHandle> CacheWeightOpen(tagYKS_DATADesc& data,
                                                   std::span<const uint32_t> columns);
// As YKF_GetDBDataWeight, likewise.
const tagYKS_DATAWeight* CacheWeightRead(CacheWeightHandle* handle, tagYKS_DATADesc& data,
                                         RecordId record);

}  // namespace kvo
