// The one form in which a host's lists are handed on.
#pragma once

#include <string>

#include "base/text.h"

namespace kvo {

// The sort "keys" that ask for the reverse of the stored order.
inline constexpr char kNewestFirst[] = "LIFO";

inline std::string NormalSortKeys(const char* keys) {
  const Charset charset = ProcessCharset();
  return JoinList(SplitList(ToUpper(TextOf(keys), charset), kListSeparators, charset), ';');
}

inline std::string NormalLines(const char* text, Charset charset) {
  return JoinList(SplitList(TextOf(text), "\r\n", charset), '\n');
}

inline const char* NullIfEmpty(const std::string& text) {
  return text.empty() ? nullptr : text.c_str();
}

}  // namespace kvo
