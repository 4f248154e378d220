// How the host fails.
#pragma once

#include <cstdint>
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

}  // namespace host
