/*
 * Compares, trims, converts, splits and joins text, with no state kept between calls. Where the
 * kit rewrites bytes in place, it gets a std::string copy, so the caller's view stays as it was.
 */
#include "base/text.h"

namespace kvo {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  // A text shorter than the prefix yields a shorter piece, and the comparison then fails on
  // length.
  return EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string ToLower(std::string_view text, Charset charset) {
  std::string lower(text);
  Y_ToLowerStr(lower.data(), KitLength(lower), charset);
  return lower;
}

std::string ToUpper(std::string_view text, Charset charset) {
  std::string upper(text);
  Y_ToUpperStr(upper.data(), KitLength(upper), charset);
  return upper;
}

std::optional<std::string> ConvertText(std::string_view text, Charset from, Charset to,
                                       uint32_t flags) {
  // Equal sets alone do not skip the conversion: with flags given, the kit still runs.
  const bool nothing_to_do = from == kNoCharset || to == kNoCharset || (from == to && flags == 0);
  if (nothing_to_do || text.empty()) return std::string(text);
  constexpr size_t kWorstGrowth = 4;
  // Ten bytes get a buffer of 41, four for each byte and one more.
  std::string converted(text.size() * kWorstGrowth + 1, '\0');
  const ptrdiff_t length = Y_ConvertStream(text.data(), KitLength(text), from, converted.data(),
                                           converted.size(), to, flags);
  if (length < 0) return std::nullopt;
  converted.resize(static_cast<size_t>(length));
  return converted;
}

std::string AsPrompt(std::string_view text, Charset charset) {
  // No character shrinks to less than a quarter, so this much fills any prompt.
  std::string source(text.substr(0, size_t{4} * Y_PROMPT_SIZE));
  if (charset == kNoCharset || charset == InternalCharset()) return source;
  char prompt[Y_PROMPT_SIZE];
  return {prompt,
          Y_TranslateText(source.c_str(), charset, prompt, sizeof prompt, InternalCharset())};
}

std::optional<uint32_t> WholeNumber(std::string_view text, uint32_t low, uint32_t high) {
  uint32_t value = 0;
  // The kit's count must equal the text's size, so "12x" gives nothing.
  if (text.empty() ||
      Y_GetDigitalValue(text.data(), KitLength(text), low, high, &value) != text.size()) {
    return std::nullopt;
  }
  return value;
}

std::vector<std::string> SplitList(std::string_view text, const char* separators, Charset charset) {
  std::string cut(text);
  std::vector<std::string> pieces(Y_SegmentMultiStr(cut.data(), separators, charset));
  const char* next = cut.c_str();
  // Segmenting leaves the pieces one after another in `cut`, each ended by a zero, so the next
  // starts one byte past this one's end.
  for (std::string& piece : pieces) {
    piece = next;
    next += piece.size() + 1;
  }
  return pieces;
}

std::string JoinList(std::span<const std::string> pieces, char separator) {
  std::string joined;
  for (const std::string& piece : pieces) {
    // The first piece is known by its address, not by an empty result, so "" and "a" joined with
    // ',' give ",a".
    if (&piece != pieces.data()) joined += separator;
    joined += piece;
  }
  return joined;
}

}  // namespace kvo
