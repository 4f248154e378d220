// The calling thread's last error, as the rest of the kit sets it.
#pragma once

#include "jxrkit.h"

namespace kit {

struct Error {
  int32_t code;
  int32_t system_error;
  const char* file;  // where it was raised, for whoever looks with a debugger
  int32_t line;
  char prompt[Y_PROMPT_SIZE];
};

const Error& LastError();
// Takes over an error that another thread has recorded.
void AdoptError(const Error& error);

// Both record an error and answer false. FailSystem keeps the operating system's error with it.
bool Fail(int32_t code, const char* prompt = nullptr, const char* file = __builtin_FILE(),
          int32_t line = __builtin_LINE());
bool FailSystem(int32_t code, const char* prompt, const char* file = __builtin_FILE(),
                int32_t line = __builtin_LINE());

}  // namespace kit
