#include "error.h"

#include <atomic>
#include <cstdio>

#include "characters.h"
#include "system.h"

namespace kit {
namespace {

thread_local Error last_error;
thread_local uint32_t lock_depth;
std::atomic<Y_ErrorHook> error_hook;

void Record(int32_t code, int32_t system_error, const char* prompt, const char* file,
            int32_t line) {
  if (lock_depth > 0) return;
  last_error.code = code;
  last_error.system_error = system_error;
  last_error.file = file;
  last_error.line = line;
  CopyCharacters(Text(prompt), Y_CHARSET_UTF8, last_error.prompt);
  if (const Y_ErrorHook hook = error_hook.load()) hook(code, static_cast<uint32_t>(system_error));
}

}  // namespace

const Error& LastError() { return last_error; }

void AdoptError(const Error& error) {
  if (lock_depth == 0) last_error = error;
}

bool Fail(int32_t code, const char* prompt, const char* file, int32_t line) {
  Y_SetLastError(code, prompt, file, line);
  return false;
}

bool FailSystem(int32_t code, const char* prompt, const char* file, int32_t line) {
  Y_CaptureError(code, prompt, file, line);
  return false;
}

}  // namespace kit

using namespace kit;

void Y_SetLastError(int32_t code, const char* prompt, const char* file, int32_t line) {
  Record(code, 0, prompt, file, line);
}

void Y_SetLastMarkError(int32_t code, int32_t mark, const char* file, int32_t line) {
  char prompt[sizeof "mark -2147483648"];
  std::snprintf(prompt, sizeof prompt, "mark %d", mark);
  Record(code, 0, prompt, file, line);
}

void Y_CaptureError(int32_t code, const char* prompt, const char* file, int32_t line) {
  Record(code, os::LastError(), prompt, file, line);
}

int32_t Y_GetLastError(void) { return last_error.code; }

size_t Y_GetLastErrorPrompt(char* prompt, size_t capacity) {
  return CopyCharacters(last_error.prompt, Y_CHARSET_UTF8, {prompt, capacity});
}

int32_t Y_GetSystemError(void) { return last_error.system_error; }

int Y_ExistError(int32_t error_class) {
  return error_class == Y_ERROR_CLASS_FATAL ? last_error.code == Y_ERROR_MEMORY
                                            : last_error.code != 0;
}

void Y_ClearError(void) {
  if (lock_depth > 0) return;
  last_error.code = 0;
  last_error.system_error = 0;
  last_error.prompt[0] = '\0';
}

void Y_LockupError(void) { ++lock_depth; }

void Y_UnlockError(void) {
  if (lock_depth > 0) --lock_depth;
}

void Y_SetErrorHook(Y_ErrorHook hook) { error_hook = hook; }

uint32_t Y_SetErrorMode(uint32_t mode) { return os::ExchangeErrorMode(mode); }
