#include "refusal.h"

#include "jxrkit.h"

namespace host {

Refusal LastRefusal() {
  char prompt[Y_PROMPT_SIZE];
  const size_t length = Y_GetLastErrorPrompt(prompt, sizeof prompt);
  return {Y_GetLastError(), std::string(prompt, length)};
}

}  // namespace host
