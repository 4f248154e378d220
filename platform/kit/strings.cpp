// Comparing, matching, searching and splitting texts.
#include <algorithm>
#include <cstring>
#include <optional>

#include "characters.h"

namespace kit {
namespace {

// Takes one character off the text, and off the pattern what stands for one, when the two agree.
bool TakeMatch(std::string_view& text, std::string_view& pattern, Wildcards wildcards,
               int32_t charset) {
  if (pattern.empty()) return false;
  const std::string_view character = TakeCharacter(text, charset);
  const std::string_view wanted = TakeCharacter(pattern, charset);
  if (wanted[0] == wildcards.any_character) return true;
  const bool escaped = wanted[0] == wildcards.escape && !pattern.empty();
  return character == (escaped ? TakeCharacter(pattern, charset) : wanted);
}

ptrdiff_t FindAnyOf(std::string_view text, std::string_view wanted, int32_t charset) {
  for (std::string_view rest = text; !rest.empty();) {
    const std::string_view character = TakeCharacter(rest, charset);
    if (character.size() == 1 && wanted.find(character[0]) != wanted.npos) {
      return character.data() - text.data();
    }
  }
  return -1;
}

}  // namespace

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);
  return text;
}

// After a mismatch only the latest run takes in one more character: whatever an earlier run could
// take, the latest one can take instead.
bool MatchesPattern(std::string_view text, std::string_view pattern, Wildcards wildcards,
                    int32_t charset) {
  std::optional<std::string_view> pattern_after_run;
  std::string_view text_after_run;
  while (true) {
    if (pattern.starts_with(wildcards.any_run)) {
      pattern.remove_prefix(1);
      if (pattern.empty()) return true;
      pattern_after_run = pattern;
      text_after_run = text;
    } else if (text.empty()) {
      return pattern.empty();
    } else if (!TakeMatch(text, pattern, wildcards, charset)) {
      if (!pattern_after_run) return false;
      TakeCharacter(text_after_run, charset);
      text = text_after_run;
      pattern = *pattern_after_run;
    }
  }
}

}  // namespace kit

using namespace kit;

int YSTRCMP(const char* a, const char* b) { return std::strcmp(a, b); }

int YSTRCMPI(const char* a, const char* b) { return YSTRNCMPI(a, b, SIZE_MAX); }

int YSTRNCMP(const char* a, const char* b, size_t length) { return std::strncmp(a, b, length); }

int YSTRNCMPI(const char* a, const char* b, size_t length) {
  for (size_t at = 0; at < length; ++at) {
    const int order =
        static_cast<uint8_t>(AsciiLower(a[at])) - static_cast<uint8_t>(AsciiLower(b[at]));
    if (order != 0 || a[at] == '\0') return order;
  }
  return 0;
}

int Y_CompareWildcardStr(const char* text, const char* pattern, int escapes, int32_t charset) {
  const Wildcards wildcards{.any_run = '%', .any_character = '?', .escape = escapes ? '\\' : '\0'};
  return MatchesPattern(Text(text), Text(pattern), wildcards, charset);
}

size_t Y_NumerateStr(const char* text, ptrdiff_t length, int32_t charset) {
  size_t count = 0;
  for (std::string_view rest = Text(text, length); !rest.empty(); ++count) {
    TakeCharacter(rest, charset);
  }
  return count;
}

size_t Y_SegmentMultiStr(char* text, const char* separators, int32_t charset) {
  size_t count = 0;
  char* out = text;
  for (std::string_view rest = text; !rest.empty();) {
    const ptrdiff_t separator = FindAnyOf(rest, separators, charset);
    const size_t end = separator < 0 ? rest.size() : static_cast<size_t>(separator);
    const std::string_view piece = TrimSpace(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (piece.empty()) continue;
    out += CopyCharacters(piece, charset, {out, piece.size() + 1}) + 1;
    ++count;
  }
  if (count == 0) *text = '\0';
  return count;
}

void Y_UnSegmentMultiStr(char* text, size_t count, char separator) {
  for (; count > 1; --count) {
    text += std::strlen(text);
    *text++ = separator;
  }
}

ptrdiff_t Y_GetFirstCharOffset(const char* text, ptrdiff_t length, char wanted, int32_t charset) {
  return FindAnyOf(Text(text, length), {&wanted, 1}, charset);
}

ptrdiff_t Y_GetFirstAnyCharOffset(const char* text, ptrdiff_t length, const char* wanted,
                                  int32_t charset) {
  return FindAnyOf(Text(text, length), wanted, charset);
}

ptrdiff_t Y_GetValidStrOffset(const char* text, ptrdiff_t length) {
  const std::string_view whole = Text(text, length);
  const auto found = std::find_if_not(whole.begin(), whole.end(), IsAsciiSpace);
  return found == whole.end() ? -1 : found - whole.begin();
}
