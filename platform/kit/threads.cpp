/*
 * Runs jobs on a fixed set of threads and hands out plain mutexes. A worker goes from idle to busy
 * when a job is allotted, to finished when its thread is done with it, and back to idle when a
 * wait collects the result. Nothing is queued, so a caller with more jobs than workers has to
 * alternate allotting and waiting. A job's error is kept in its worker until the waiting thread
 * takes it over.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "allocation.h"
#include "error.h"

using namespace kit;

namespace kit {

// One thread and the job that it has been given.
struct Worker {
  enum class State { kIdle, kBusy, kFinished };

  std::thread thread;
  std::condition_variable wake;
  State state = State::kIdle;
  Y_ThreadProc procedure = nullptr;
  void* job = nullptr;
  int32_t index = 0;
  bool succeeded = false;
  void* result = nullptr;
  Error error{};
};

}  // namespace kit

// The mutex guards all of it.
struct tagHYTGROUP {
  std::mutex mutex;
  std::condition_variable job_finished;
  std::vector<Worker> workers;
  int32_t cancel_code = 0;  // 0 while jobs may start
  bool closing = false;
};

struct tagCRITMUTEX {
  // Recursive, so the thread that holds it may lock it again, and must then release it as often.
  std::recursive_mutex mutex;
};

namespace {

using State = Worker::State;

std::atomic<uint32_t> group_count;

Worker* FindWorker(tagHYTGROUP& group, State state) {
  const auto found = std::find_if(group.workers.begin(), group.workers.end(),
                                  [&](const Worker& worker) { return worker.state == state; });
  return found == group.workers.end() ? nullptr : &*found;
}

// Runs without the mutex: nobody else touches a busy worker's job.
void RunJob(Worker& worker, int32_t cancel_code) {
  Y_ClearError();
  worker.result = nullptr;
  // Under cancellation the procedure is not called; the job fails with the code and is still
  // collected like any other.
  worker.succeeded =
      cancel_code != 0 ? Fail(cancel_code) : worker.procedure(worker.job, &worker.result) != 0;
  if (!worker.succeeded) worker.error = LastError();
}

void Serve(tagHYTGROUP& group, Worker& worker) {
  std::unique_lock lock(group.mutex);
  while (true) {
    worker.wake.wait(lock, [&] { return worker.state == State::kBusy || group.closing; });
    // Busy is tested before closing counts, so a job already allotted is still served before the
    // thread ends.
    if (worker.state != State::kBusy) return;
    const int32_t cancel_code = group.cancel_code;
    lock.unlock();
    RunJob(worker, cancel_code);
    lock.lock();
    worker.state = State::kFinished;
    group.job_finished.notify_all();
  }
}

bool StartWorkers(tagHYTGROUP& group, uint32_t count) {
  try {
    // All workers are built at once and the vector is not resized afterwards: the threads keep
    // references to its elements, and a Worker cannot be moved.
    group.workers = std::vector<Worker>(count);
    for (Worker& worker : group.workers) {
      worker.thread = std::thread(Serve, std::ref(group), std::ref(worker));
    }
    return true;
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  } catch (const std::exception&) {
    Fail(Y_ERROR_THREAD);
  }
  return false;
}

}  // namespace

tagHYTGROUP* Y_CreateThreadGroup(uint32_t threads) {
  tagHYTGROUP* group = Make<tagHYTGROUP>().release();
  if (!group) return nullptr;
  // Counted before the threads start, because a failed start goes through Y_CloseThreadGroup,
  // which counts down.
  ++group_count;
  if (StartWorkers(*group, threads)) return group;
  Y_CloseThreadGroup(group);
  return nullptr;
}

void Y_CloseThreadGroup(tagHYTGROUP* group) {
  if (!group) return;
  const Owned<tagHYTGROUP> owned(group);
  {
    const std::lock_guard lock(group->mutex);
    // Set under the mutex, or a worker that has just tested the flag and is not yet asleep would
    // miss the wake-up.
    group->closing = true;
  }
  for (Worker& worker : group->workers) {
    worker.wake.notify_one();
    // After a start that failed halfway, the later workers have no thread to join.
    if (worker.thread.joinable()) worker.thread.join();
  }
  --group_count;
}

// With 4 workers, one busy and one finished but not yet collected, *threads is 4 and the answer is
// 2.
uint32_t Y_AvailThreadGroup(tagHYTGROUP* group, uint32_t* threads) {
  if (threads) *threads = group ? static_cast<uint32_t>(group->workers.size()) : 0;
  if (!group) return 0;
  const std::lock_guard lock(group->mutex);
  return static_cast<uint32_t>(
      std::count_if(group->workers.begin(), group->workers.end(),
                    [](const Worker& worker) { return worker.state == State::kIdle; }));
}

int Y_AllotThreadGroup(tagHYTGROUP* group, Y_ThreadProc procedure, void* job, int32_t index) {
  std::unique_lock lock(group->mutex);
  if (group->cancel_code != 0) return Fail(group->cancel_code);
  Worker* worker = FindWorker(*group, State::kIdle);
  if (!worker) return Fail(Y_ERROR_THREAD);
  worker->state = State::kBusy;
  worker->procedure = procedure;
  worker->job = job;
  worker->index = index;
  lock.unlock();
  worker->wake.notify_one();
  return 1;
}

// Answers 1 with an index when a job was collected, even a failed one, whose error the caller
// takes over; 1 with index -1 when no job is running or finished; and 0 on a timeout.
int Y_WaitThreadGroup(tagHYTGROUP* group, uint32_t milliseconds, void** out, int32_t* index) {
  std::unique_lock lock(group->mutex);
  Worker* finished = nullptr;
  const bool answered =
      group->job_finished.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
        finished = FindWorker(*group, State::kFinished);
        return finished || !FindWorker(*group, State::kBusy);
      });
  if (out) *out = finished && finished->succeeded ? finished->result : nullptr;
  if (index) *index = finished ? finished->index : -1;
  if (finished) {
    finished->state = State::kIdle;
    if (!finished->succeeded) AdoptError(finished->error);
  }
  return answered || Fail(Y_ERROR_TIMEOUT);
}

void Y_ErrorThreadGroup(tagHYTGROUP* group, int cancel, int32_t code) {
  const std::lock_guard lock(group->mutex);
  // A stored 0 would let jobs start.
  if (code == 0) code = Y_ERROR_THREAD;
  group->cancel_code = cancel ? code : 0;
}

int Y_MultithreadEnable(void) { return group_count > 0; }

tagCRITMUTEX* Y_CreateCritMutex(void) { return Make<tagCRITMUTEX>().release(); }

void Y_HoldCritMutex(tagCRITMUTEX* mutex) {
  if (mutex) mutex->mutex.lock();
}

void Y_ReleaseCritMutex(tagCRITMUTEX* mutex) {
  if (mutex) mutex->mutex.unlock();
}

void Y_CloseCritMutex(tagCRITMUTEX* mutex) { const Owned<tagCRITMUTEX> owned(mutex); }
