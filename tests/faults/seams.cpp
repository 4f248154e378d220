/*
 * Operator new and the kit's memory hook both ask MayAllocate, so their allocations share one
 * sequence of indexes; file calls have a sequence of their own. Arm restarts both for the calling
 * thread, the chosen index is refused, and Disarm reads the counters back. Unarmed pauses the
 * counting in between.
 */
#include "faults/seams.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#include "jxrkit.h"

namespace faults {
namespace {

// Only the thread that armed the seams is counted, so that a test's watchdog and the cache's own
// threads are left alone.
thread_local bool armed = false;
std::atomic<long> allocations{0};
std::atomic<long> file_calls{0};
std::atomic<long> refused{0};
std::atomic<size_t> largest{0};
std::atomic<long> live_news{0};
long failing_allocation_index = kNever;
long failing_file_call_index = kNever;

void NoteSize(size_t size) {
  size_t seen = largest.load();
  // A failed exchange reloads seen, so the loop ends once an equal or larger size is stored.
  while (size > seen && !largest.compare_exchange_weak(seen, size)) {
  }
}

// Whether an allocation of `size` may go ahead.
bool MayAllocate(size_t size) {
  // Tested before armed, so a huge request fails on every thread, even inside Unarmed, and uses up
  // no index.
  if (size > kHugeBytes) {
    NoteSize(size);
    ++refused;
    return false;
  }
  if (!armed) return true;
  NoteSize(size);
  // Indexes count from 0: with 2, the third allocation fails and the fourth goes ahead. kNever is
  // -1 and matches none.
  if (allocations++ == failing_allocation_index) {
    ++refused;
    return false;
  }
  return true;
}

int KitMemoryHook(size_t size) { return MayAllocate(size) ? 1 : 0; }

// A fixed buffer, because filling a std::string in the hook could itself allocate through operator
// new.
char failed_call[Y_PATH_SIZE + 16];

int KitFileHook(Y_FileCall call, const char* path) {
  if (!armed) return 1;
  if (file_calls++ == failing_file_call_index) {
    std::snprintf(failed_call, sizeof failed_call, "%d %s", int(call), path ? path : "");
    ++refused;
    return 0;
  }
  return 1;
}

void* Allocate(size_t size) {
  if (!MayAllocate(size)) return nullptr;
  // malloc(0) may return null, which the callers would take for a failure.
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory != nullptr) ++live_news;
  return memory;
}

void Release(void* memory) {
  if (memory == nullptr) return;
  --live_news;
  std::free(memory);
}

}  // namespace

void Arm(long failing_allocation, long failing_file_call) {
  allocations = 0;
  file_calls = 0;
  refused = 0;
  largest = 0;
  failing_allocation_index = failing_allocation;
  failing_file_call_index = failing_file_call;
  failed_call[0] = '\0';
  armed = true;
}

SeamCounts Disarm() {
  // Cleared first: copying failed_call into the result's string may allocate, which would
  // otherwise be counted or refused.
  armed = false;
  return {allocations.load(), file_calls.load(), refused.load(), largest.load(), failed_call};
}

// Saving the former state lets guards nest: an inner one puts back false, and only the outermost
// arms the thread again.
Unarmed::Unarmed() : was_armed_(std::exchange(armed, false)) {}

Unarmed::~Unarmed() { armed = was_armed_; }

size_t LiveBlocks() { return Y_MemTracePrint() + size_t(live_news.load()); }

void InstallSeams() {
  Y_SetMemoryHook(KitMemoryHook);
  Y_SetFileHook(KitFileHook);
}

}  // namespace faults

void* operator new(size_t size) {
  void* memory = faults::Allocate(size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return faults::Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return faults::Allocate(size); }
// Each form frees through Release, which keeps live_news in step with Allocate.
void operator delete(void* memory) noexcept { faults::Release(memory); }
void operator delete[](void* memory) noexcept { faults::Release(memory); }
void operator delete(void* memory, size_t) noexcept { faults::Release(memory); }
void operator delete[](void* memory, size_t) noexcept { faults::Release(memory); }
