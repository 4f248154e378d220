#include "request/resources.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "cache/cache.h"
#include "history/rethistkit.h"
#include "order/order.h"
#include "rank/logarithm.h"

namespace kvo {
namespace {

bool is_started = false;
std::atomic<int32_t> trapped_error = 0;

// A place for a debugger to stop at when the error named by JXR_SERVER_ERR is raised, with the name
// that a dump of that moment would get.
void Y_CALLBACK KitErrorHook(int32_t code, uint32_t /*extra*/) {
  static std::atomic<bool> is_inside = false;
  static std::atomic<uint32_t> calls = 0;
  constexpr uint32_t kDumpNames = 16;
  if (code != trapped_error || is_inside.exchange(true)) return;
  char dump_name[Y_PROMPT_SIZE];
  std::snprintf(dump_name, sizeof dump_name, "core_err%d_%d", static_cast<int>(code),
                static_cast<int>(calls++ % kDumpNames));
  is_inside = false;
}

void TrapErrorFromEnvironment() {
  const char* setting = std::getenv("JXR_SERVER_ERR");
  uint32_t code = 0;
  if (setting == nullptr || Y_GetDigitalValue(setting, -1, 0, INT32_MAX, &code) == 0) return;
  trapped_error = static_cast<int32_t>(code);
  Y_SetErrorHook(KitErrorHook);
}

}  // namespace

bool EngineStart(float age_factor, const uint32_t* age_limits) {
  if (is_started) return TrapErrorFromEnvironment(), true;
  if (age_limits == nullptr) return Fail(ErrorCode::kBadArgument, "age_limits");
  if (!HistMemInit(false)) return false;
  RelevanceLogTableBuild();
  SortAgeClassesSet(age_factor,
                    std::span<const uint32_t, YKS_AGE_LIMITS>(age_limits, YKS_AGE_LIMITS));
  // A server has nobody to answer a dialog about a missing disk.
  Y_SetErrorMode(Y_SetErrorMode(0) | Y_FAIL_CRITICAL_ERRORS);
  // Last, so that a start that fails leaves the kit's hook as it found it.
  TrapErrorFromEnvironment();
  is_started = true;
  return true;
}

void EngineStop() {
  // The engine stays as it is while the cache holds results that it cannot put on disk.
  if (!CacheShut()) return;
  HistMemFree();
  // The kit may outlive this library, and must not call into it then.
  if (trapped_error.exchange(0) != 0) Y_SetErrorHook(nullptr);
  is_started = false;
}

}  // namespace kvo
