/*
 * Copies the kit's last code and prompt into a Refusal, and sets the memory error for failed
 * callbacks.
 */
#include "refusal.h"

#include "jxrkit.h"

namespace host {

Refusal LastRefusal() {
  char prompt[Y_PROMPT_SIZE];
  const size_t length = Y_GetLastErrorPrompt(prompt, sizeof prompt);
  return {Y_GetLastError(), std::string(prompt, length)};
}

int FailForMemory() {
  Y_SetLastError(Y_ERROR_MEMORY, nullptr, __FILE__, __LINE__);
  return 0;
}

}  // namespace host
