#include "base/error.h"

#include <algorithm>
#include <array>

namespace kvo {

bool Fail(ErrorCode code, std::string_view prompt, const char* file, int line) {
  // Longer than the kit keeps, so that it can cut at a character. Failing must not allocate.
  std::array<char, size_t{Y_PROMPT_SIZE} + Y_CHAR_SIZE> terminated{};
  std::copy_n(prompt.begin(), std::min(prompt.size(), terminated.size() - 1), terminated.begin());
  Y_SetLastError(static_cast<int32_t>(code), terminated.data(), file, line);
  return false;
}

bool FailAtMark(ErrorCode code, int32_t mark, const char* file, int line) {
  Y_SetLastMarkError(static_cast<int32_t>(code), mark, file, line);
  return false;
}

SavedError SaveLastError() {
  SavedError error{.code = LastError()};
  Y_GetLastErrorPrompt(error.prompt, sizeof error.prompt);
  return error;
}

bool Fail(const SavedError& error) { return Fail(error.code, error.prompt); }

}  // namespace kvo
