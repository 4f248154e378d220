// How a load says what is wrong with what it was given.
#pragma once

#include <string>
#include <string_view>

#include "failure.h"
#include "kvokernel.h"

namespace kernel {

inline std::string Quoted(std::string_view name) { return '"' + std::string(name) + '"'; }

inline bool Refuse(const std::string& reason) { return Fail(YKE_BAD_DEFINITION, reason); }

// Puts the column's name before the reason of a refusal. Answers false.
inline bool BlameColumn(std::string_view name) {
  if (Y_GetLastError() != YKE_BAD_DEFINITION) return false;
  char reason[Y_PROMPT_SIZE];
  Y_GetLastErrorPrompt(reason, sizeof reason);
  return Refuse("column " + Quoted(name) + ": " + reason);
}

inline bool CheckName(std::string_view name) {
  if (name.empty()) return Refuse("a name is missing");
  if (name.size() >= YKS_NAME_SIZE) return Refuse("the name " + Quoted(name) + " is too long");
  return Y_IsNormalStr(name.data(), static_cast<ptrdiff_t>(name.size()), Y_CHARSET_UTF8) ||
         Refuse(Quoted(name) + " is no name: use letters, digits and '_'");
}

}  // namespace kernel
