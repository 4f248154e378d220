// How the host fails.
#pragma once

#include <cstdint>
#include <new>
#include <string>

namespace host {

// Why a request was not served. The host throws it, and never through the engine.
struct Refusal {
  int32_t code = 0;
  std::string prompt;
};

// The calling thread's last error.
Refusal LastRefusal();

// Answers `answer` unless it is 0 or null, by which a call fails.
template <typename Answer>
Answer OrRefuse(Answer answer) {
  if (!answer) throw LastRefusal();
  return answer;
}

// Makes running out of memory the calling thread's last error, and answers 0.
int FailForMemory();

// For a callback of the engine's, which no exception may leave: runs `work` and answers 1, or 0
// with the thread's last error saying why when memory ran out.
template <typename Work>
int CallbackOutcome(Work&& work) {
  try {
    work();
    return 1;
  } catch (const std::bad_alloc&) {
    return FailForMemory();
  }
}

}  // namespace host
