// Errors, for people.
#pragma once

#include <string>
#include <string_view>

#include "refusal.h"

namespace host {

// The texts of a request in which an error can have a place.
struct RequestTexts {
  std::string_view query;
  std::string_view statistics;
};

// The error's code, its meaning with what to do next, and its prompt, each line ended. A syntax
// error also shows its text with a caret under the place.
std::string Explain(const Refusal& error, const RequestTexts& texts = {});

// The text with blanks for its control characters, which would drive the terminal.
std::string Printable(std::string_view text);

}  // namespace host
