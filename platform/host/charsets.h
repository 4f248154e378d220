// The host speaks UTF-8; a database may not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// What is no character becomes '?'. Without a character set the text stays as it is.
std::string ToUtf8(std::string_view text, int32_t charset);
// Throws a Refusal when the character set lacks one of the characters.
std::string FromUtf8(std::string_view text, int32_t charset);

}  // namespace host
