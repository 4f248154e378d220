/*
 * Keeps two process-wide settings for sorts: the factors and limits by which relevance fades with
 * age, and the memory budget. The budget is worked out when it is set, from the memory on offer,
 * the cache's size and the thread count, and sorts then just read the result.
 */
#include "order/sort_settings.h"

#include <algorithm>
#include <atomic>

#include "cache/cache_running.h"
#include "order/order.h"

namespace kvo {
namespace {

constexpr uint32_t kUnitBytes = 256 * 1024;
constexpr uint32_t kLeastUnits = 4;
constexpr uint32_t kMostUnits = 128;
constexpr uint32_t kSharedMegabytes = 1536;  // the most that the cache and the sorts count on
constexpr uint32_t kLeastMegabytes = 64;     // with no more beside the cache, sorts get the least
constexpr uint32_t kPlannedRequests = 32;    // with fewer sorting at once, each gets more
constexpr uint32_t kMostShares = 4;

constinit AgeClasses age_classes{};
constinit std::atomic<uint32_t> budget_bytes = kLeastUnits * kUnitBytes;

// With 1000 MB cached and 2048 offered, 536 are left under the shared limit, which gives 16 units
// or 4 MB.
uint32_t UnitsOfMemory(uint32_t megabytes) {
  const uint32_t cached = CacheSizeMB();
  if (uint64_t{cached} + megabytes > kSharedMegabytes) {
    if (cached >= kSharedMegabytes - kLeastMegabytes) return kLeastUnits;
    megabytes = kSharedMegabytes - cached;
  }
  if (megabytes < 128) return kLeastUnits;
  if (megabytes < 512) return 2 * kLeastUnits;
  if (megabytes < 1024) return 4 * kLeastUnits;
  return megabytes / kPlannedRequests;
}

}  // namespace

void SortAgeClassesSet(float factor, std::span<const uint32_t, YKS_AGE_LIMITS> limits) {
  float power = 1;
  // Each class gets the next power: a factor of 0.5 gives 1, 0.5, 0.25 and so on.
  for (float& slot : age_classes.factors) slot = std::exchange(power, power * factor);
  std::copy(limits.begin(), limits.end(), age_classes.limits.begin());
}

void SortMemoryBudgetSet(uint32_t megabytes, uint32_t threads) {
  // Zero means the configured size; if that cannot be read, the old budget stays.
  if (megabytes == 0 && !YKF_GetConfigMemsize(&megabytes)) return;
  const uint32_t shares =
      threads == 0 ? 1 : std::clamp<uint32_t>(kPlannedRequests / threads, 1, kMostShares);
  // 8 threads get 4 shares, 16 get 2, and more than 16 get one. At 48 units, 4 shares would be
  // 192, so the cap makes it 128 units or 32 MB.
  budget_bytes = std::min(UnitsOfMemory(megabytes) * shares, kMostUnits) * kUnitBytes;
}

const AgeClasses& SortAgeClasses() { return age_classes; }

size_t SortMemoryBudget() { return budget_bytes; }

}  // namespace kvo
