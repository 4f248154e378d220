#include "text/value_text.h"

#include "failure.h"

namespace kernel {

std::optional<std::string_view> NarrowValueText(const char* text, int32_t charset,
                                                char (&out)[YKS_VALUE_TEXT_SIZE]) {
  size_t size = 0;
  for (std::string_view rest = text; !rest.empty();) {
    const size_t length = Y_CharLength(rest.data(), rest.size(), charset);
    const char narrow =
        length == 1 ? rest[0]
                    : Y_ChineseToAscii(rest.data(), static_cast<ptrdiff_t>(length), charset);
    if (narrow == 0 || size == sizeof out) return std::nullopt;
    if (size > 0 || (narrow != ' ' && narrow != '\t')) out[size++] = narrow;
    rest.remove_prefix(length);
  }
  const std::string_view narrowed(out, size);
  return narrowed.substr(0, narrowed.find_last_not_of(" \t\r\n") + 1);
}

bool TakeSign(std::string_view& text) {
  const bool is_negative = text.starts_with('-');
  if (is_negative || text.starts_with('+')) text.remove_prefix(1);
  return is_negative;
}

bool FailOnValue(int32_t code, const char* text, int32_t charset) {
  char prompt[Y_PROMPT_SIZE];
  Y_TranslateText(text, charset, prompt, sizeof prompt, Y_LocaleCharset(Y_LOCALE_INTERNAL));
  return Fail(code, prompt);
}

}  // namespace kernel
