/*
 * Runs a request's jobs on threads lent by the host, and stops them early when there is a reason
 * to. A GroupLease secures the group for one request; RunJobs then hands out jobs, and
 * WaitThreadSlot collects them on the calling thread. All of them share the Watch, whose abort
 * code is set once and which MustStop turns into the last error.
 */
#include "base/watch.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/guards.h"

namespace kvo {
namespace {

constexpr uint32_t kPollMilliseconds = 100;
constexpr int32_t kSilentWorkerMark = 5011;

thread_local bool on_lent_thread = false;

// The groups that requests have now. More at once than this run the rest on their own threads.
constexpr size_t kMostLeasedGroups = 64;

// A null slot is free. Used only under LeaseMutex.
constinit std::array<tagHYTGROUP*, kMostLeasedGroups> leased_groups{};

// Made at first use, since the library runs no code when it is loaded.
tagCRITMUTEX* LeaseMutex() {
  static const Mutex mutex(OrUnwind(Y_CreateCritMutex()));
  return mutex.get();
}

tagHYTGROUP* Lease(tagHYTGROUP* group) {
  if (group == nullptr) return nullptr;
  const MutexLock lock(LeaseMutex());
  if (std::find(leased_groups.begin(), leased_groups.end(), group) != leased_groups.end()) {
    return nullptr;
  }
  const auto free = std::find(leased_groups.begin(), leased_groups.end(), nullptr);
  if (free == leased_groups.end()) return nullptr;
  *free = group;
  return group;
}

void GiveBack(tagHYTGROUP* group) {
  if (group == nullptr) return;
  const MutexLock lock(LeaseMutex());
  std::replace(leased_groups.begin(), leased_groups.end(), group,
               static_cast<tagHYTGROUP*>(nullptr));
}

void Abort(Watch& watch, ErrorCode code) {
  ErrorCode running = ErrorCode::kNone;
  // The exchange succeeds only while no reason is set, so the first one stays when several threads
  // give up at once.
  watch.abort_code.compare_exchange_strong(running, code);
}

struct Job {
  const std::function<bool(size_t)>* work;
  size_t index;
};

bool RunJob(const Job& job) {
  if (Guarded(false, [&] { return (*job.work)(job.index); })) return true;
  // A job that failed without setting an error gets one here; an error it did set is left alone.
  return LastError() == ErrorCode::kNone && FailAtMark(ErrorCode::kUnexpected, kSilentWorkerMark);
}

// The job's own address serves as the success flag that WaitThreadSlot reads from `out`; null
// means failure.
int Y_CALLBACK JobThreadProc(void* job, void** out) {
  on_lent_thread = true;
  const bool succeeded = RunJob(*static_cast<Job*>(job));
  on_lent_thread = false;
  *out = succeeded ? job : nullptr;
  return succeeded;
}

// The jobs of one RunJobs call that are out on the group.
struct Dispatch {
  tagHYTGROUP* group;
  Watch& watch;
  uint32_t running = 0;
  SavedError failure{};
};

// Only the first failure counts. Abort passes it on to the jobs that ask MustStop about the same
// watch.
void GiveUp(Dispatch& dispatch) {
  if (dispatch.failure) return;
  if (LastError() == ErrorCode::kNone) FailAtMark(ErrorCode::kUnexpected, kSilentWorkerMark);
  dispatch.failure = SaveLastError();
  Abort(dispatch.watch, dispatch.failure.code);
  Y_ErrorThreadGroup(dispatch.group, 1, static_cast<int32_t>(dispatch.failure.code));
}

// Waits for one job however long it takes: a job uses what its caller owns, so none may be left.
void WaitThreadSlot(Dispatch& dispatch, const std::function<bool(size_t, bool)>& finished) {
  void* out = nullptr;
  int32_t index = -1;
  while (!Y_WaitThreadGroup(dispatch.group, kPollMilliseconds, &out, &index)) {
    if (MustStop(dispatch.watch)) GiveUp(dispatch);
  }
  --dispatch.running;
  const auto report = [&] { return finished(static_cast<size_t>(index), out != nullptr); };
  // After a failure the remaining jobs are still collected, but no longer reported.
  if (index >= 0 && !dispatch.failure && !Guarded(false, report)) GiveUp(dispatch);
}

}  // namespace

bool MustStop(Watch& watch) {
  // With a start of 100 and a limit of 10, second 110 still runs and 111 stops.
  if (watch.time_limit != 0 && y_time() > watch.start_time + watch.time_limit) {
    Abort(watch, ErrorCode::kTimeLimit);
  } else if (!on_lent_thread && YKF_CheckInterrupt()) {
    Abort(watch, LastError());
  }
  const ErrorCode reason = watch.abort_code;
  return reason != ErrorCode::kNone && !Fail(reason);
}

uint32_t UsableThreads(tagHYTGROUP* group) {
  uint32_t threads = 0;
  // One busy thread rules out the whole group: three idle of four gives 0.
  if (group == nullptr || Y_AvailThreadGroup(group, &threads) != threads) return 0;
  return threads >= 2 ? threads : 0;
}

GroupLease::GroupLease(tagHYTGROUP* group) : group_(Lease(group)) {}

GroupLease::~GroupLease() { GiveBack(group_); }

bool RunJobs(tagHYTGROUP* group, Watch& watch, size_t count,
             const std::function<bool(size_t job)>& work,
             const std::function<bool(size_t job, bool succeeded)>& finished) {
  const uint32_t threads = count >= 2 ? UsableThreads(group) : 0;
  if (threads == 0) {
    for (size_t index = 0; index < count; ++index) {
      // RunJob looks at the last error, so one left by an earlier job would pass for this job's.
      Y_ClearError();
      if (!finished(index, RunJob({&work, index}))) return false;
    }
    return true;
  }

  // Sized once, since the threads hold pointers into it that a reallocation would break.
  std::vector<Job> jobs(count);
  Dispatch dispatch{group, watch};
  for (size_t index = 0; index < count && !dispatch.failure; ++index) {
    if (dispatch.running == threads) WaitThreadSlot(dispatch, finished);
    if (dispatch.failure) break;
    jobs[index] = {&work, index};
    if (Y_AllotThreadGroup(group, JobThreadProc, &jobs[index], static_cast<int32_t>(index))) {
      ++dispatch.running;
    } else {
      GiveUp(dispatch);
    }
  }
  while (dispatch.running > 0) WaitThreadSlot(dispatch, finished);
  Y_ErrorThreadGroup(group, 0, 0);
  // Collecting the other jobs may have changed the last error, so the first failure is put back.
  return !dispatch.failure || Fail(dispatch.failure);
}

}  // namespace kvo
