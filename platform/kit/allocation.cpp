#include "allocation.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "error.h"
#include "system.h"

namespace kit {
namespace {

constexpr size_t kKilobyte = 1024;
constexpr uint64_t kMegabyte = 1024 * kKilobyte;
// A 32-bit process has the lower half of its address space to itself.
constexpr uint64_t kAddressableBytes = PTRDIFF_MAX;

std::atomic<int (*)(size_t)> memory_hook;
std::atomic<size_t> blocks_in_use;
std::atomic<bool> overflowed;

bool MayAllocate(size_t size) {
  const auto hook = memory_hook.load();
  return size <= kAddressableBytes && (!hook || hook(size));
}

}  // namespace

std::nullptr_t OutOfMemory() {
  overflowed = true;
  Fail(Y_ERROR_MEMORY);
  return nullptr;
}

}  // namespace kit

using namespace kit;

void* Y_MemAlloc(size_t size, int zero) {
  if (!MayAllocate(size)) return OutOfMemory();
  size = std::max<size_t>(size, 1);
  void* block = zero ? std::calloc(1, size) : std::malloc(size);
  if (!block) return OutOfMemory();
  blocks_in_use.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void* Y_MemRealloc(void* block, size_t size) {
  if (!block) return Y_MemAlloc(size, 0);
  void* moved = MayAllocate(size) ? std::realloc(block, std::max<size_t>(size, 1)) : nullptr;
  return moved ? moved : OutOfMemory();
}

void* Y_MemKiloalloc(void* block, size_t size, size_t* capacity) {
  if (block && size <= *capacity) return block;
  if (size > kAddressableBytes) return OutOfMemory();
  const size_t rounded = (std::max<size_t>(size, 1) + kKilobyte - 1) / kKilobyte * kKilobyte;
  void* grown = Y_MemRealloc(block, rounded);
  if (grown) *capacity = rounded;
  return grown;
}

void Y_MemFree(void* block) {
  if (!block) return;
  blocks_in_use.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

uint32_t Y_MemDetect(void) {
  static const uint64_t bytes = std::min(os::PhysicalMemory(), kAddressableBytes);
  return static_cast<uint32_t>(bytes / kMegabyte);
}

int Y_MemOverflow(int clear) { return clear ? overflowed.exchange(false) : overflowed.load(); }

size_t Y_MemTracePrint(void) {
  const size_t blocks = blocks_in_use;
  if (std::getenv("JXR_MEM_TRACE")) std::fprintf(stderr, "%zu memory blocks in use\n", blocks);
  return blocks;
}

void Y_SetMemoryHook(int (*hook)(size_t size)) { memory_hook = hook; }
