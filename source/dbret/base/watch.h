// Stopping long work in time, and spreading it over the threads that the host lends.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "base/error.h"

namespace kvo {

// What all the threads of one request look at. Once it says stop, it keeps saying so.
struct Watch {
  int64_t start_time = y_time();
  uint32_t time_limit = 0;  // seconds; 0: none
  std::atomic<ErrorCode> abort_code = ErrorCode::kNone;
};

// True, with the reason as the last error, when time has run out, the host has interrupted or
// another thread has given up. Only the request's own thread asks the kernel.
bool MustStop(Watch& watch);

// How many threads a request may use: all of the group's, when they are at least two and all idle,
// else none.
uint32_t UsableThreads(tagHYTGROUP* group);

// A host may lend one group to several requests at the same moment. A request that finds the group
// with another one runs on its own thread, as it does when the group is busy: sharing it would let
// each take the other's finished jobs.
class GroupLease {
 public:
  explicit GroupLease(tagHYTGROUP* group);
  ~GroupLease();
  GroupLease(const GroupLease&) = delete;
  GroupLease& operator=(const GroupLease&) = delete;

  // Null when the request has no group of its own.
  tagHYTGROUP* group() const { return group_; }

 private:
  tagHYTGROUP* group_;
};

// Runs work(0) to work(count - 1) on the group, or on this thread when it has no usable threads.
// As each ends, `finished` runs on this thread, with a failed job's error as the last error. When
// it answers false or the watch says stop, no more jobs start, the running ones are told to stop
// and waited for, and the first reason is the last error.
bool RunJobs(tagHYTGROUP* group, Watch& watch, size_t count,
             const std::function<bool(size_t job)>& work,
             const std::function<bool(size_t job, bool succeeded)>& finished);

}  // namespace kvo
