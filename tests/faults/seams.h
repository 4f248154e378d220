// The program's allocations and file calls, counted and made to fail: the kit's allocator and file
// layer through their hooks, and every operator new of the program, so that a standard container
// fails as the kit's memory does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace faults {

inline constexpr long kNever = -1;

struct SeamCounts {
  long allocations = 0;  // kit allocations and operator new, since the last Arm
  long file_calls = 0;
  long refused = 0;          // failures made
  size_t largest_asked = 0;  // bytes of the largest single allocation asked for
  std::string failed_call;   // the file call made to fail: its kind and path
};

// From now on counts, and makes the allocation (or the file call) with this index fail; kNever
// makes none fail. Allocations above `huge_bytes` are refused and noted in `largest_asked`.
void Arm(long failing_allocation, long failing_file_call);
// Stops counting and failing; answers what was seen since Arm.
SeamCounts Disarm();

// While it lives, the thread's allocations and file calls are neither counted nor failed: for the
// test's own work between the calls that it makes to fail.
class Unarmed {
 public:
  Unarmed();
  ~Unarmed();
  Unarmed(const Unarmed&) = delete;
  Unarmed& operator=(const Unarmed&) = delete;

 private:
  bool was_armed_;
};

// The limit above which an allocation counts as huge: refused and noted, armed or not.
inline constexpr size_t kHugeBytes = size_t{256} << 20;

// Blocks of the kit and of operator new that are not freed yet, over all threads.
size_t LiveBlocks();

// Installs the kit's hooks; call once before the engine starts.
void InstallSeams();

}  // namespace faults
