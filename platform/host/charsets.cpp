/*
 * Converts text between UTF-8 and GB18030 or Big5, and copies it unchanged for any other character
 * set. Both directions share Convert, but only the way to UTF-8 is lossy.
 */
#include "charsets.h"

#include "jxrkit.h"
#include "refusal.h"

namespace host {
namespace {

constexpr size_t kMostBytesPerByte = 4;

bool NeedsConversion(int32_t charset) {
  return charset == Y_CHARSET_GB18030 || charset == Y_CHARSET_BIG5;
}

std::string Convert(std::string_view text, int32_t from, int32_t to, uint32_t flags) {
  if (text.empty()) return {};
  // Room for four bytes for each one given, and one more: 3 bytes get 13. The resize below cuts
  // this to the length written.
  std::string converted(text.size() * kMostBytesPerByte + 1, '\0');
  const ptrdiff_t length = Y_ConvertStream(text.data(), static_cast<ptrdiff_t>(text.size()), from,
                                           converted.data(), converted.size(), to, flags);
  OrRefuse(length >= 0);
  converted.resize(static_cast<size_t>(length));
  return converted;
}

}  // namespace

std::string ToUtf8(std::string_view text, int32_t charset) {
  return NeedsConversion(charset) ? Convert(text, charset, Y_CHARSET_UTF8, Y_CONVERT_LOSSY)
                                  : std::string(text);
}

std::string FromUtf8(std::string_view text, int32_t charset) {
  return NeedsConversion(charset) ? Convert(text, Y_CHARSET_UTF8, charset, 0) : std::string(text);
}

}  // namespace host
