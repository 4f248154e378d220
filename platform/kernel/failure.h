// How the kernel's calls fail.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include "jxrkit.h"

namespace kernel {

// What Y_GetSystemError has for a file that is not there.
constexpr int32_t kNoSuchFile = 2;

// Records the error as raised by the caller, and answers false.
inline bool Fail(int32_t code, const char* prompt = nullptr, const char* file = __builtin_FILE(),
                 int32_t line = __builtin_LINE()) {
  Y_SetLastError(code, prompt, file, line);
  return false;
}

inline bool Fail(int32_t code, const std::string& prompt, const char* file = __builtin_FILE(),
                 int32_t line = __builtin_LINE()) {
  return Fail(code, prompt.c_str(), file, line);
}

// While it lives, the thread's last error does not change.
struct ErrorLock {
  ErrorLock() { Y_LockupError(); }
  ~ErrorLock() { Y_UnlockError(); }
  ErrorLock(const ErrorLock&) = delete;
  ErrorLock& operator=(const ErrorLock&) = delete;
};

// Runs the body of an exported call, from which running out of memory must not unwind.
template <typename Answer, typename Body>
Answer Guarded(Answer failure, Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    Fail(Y_ERROR_MEMORY);
  } catch (const std::length_error&) {
    Fail(Y_ERROR_MEMORY);
  }
  return failure;
}

}  // namespace kernel
