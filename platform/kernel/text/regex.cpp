// Regular expressions. The library runs on code points, so that a match is of whole characters in
// every character set. It matches without recursion and gives up on a search that grows too costly.
#define BOOST_REGEX_STANDALONE
#define BOOST_REGEX_NO_W32
#include <boost/regex.hpp>
#include <charconv>
#include <cstring>
#include <optional>

#include "failure.h"
#include "kvokernel.h"
#include "text/unicode.h"

namespace kernel {
namespace {

constexpr size_t kLongestExpression = 4096;  // the library's compiler recurses over it

// Tells the library about characters, in the same way whatever the locale of the process is.
struct CodePointTraits {
  using char_type = char32_t;
  using size_type = size_t;
  using string_type = std::u32string;
  using locale_type = int;
  using char_class_type = uint32_t;

  enum : char_class_type {
    kLetter = 1 << 0,
    kDigit = 1 << 1,
    kLower = 1 << 2,
    kUpper = 1 << 3,
    kBlank = 1 << 4,
    kLineEnd = 1 << 5,
    kPunctuation = 1 << 6,
    kHexDigit = 1 << 7,
    kUnderscore = 1 << 8,
    kControl = 1 << 9
  };

  static char32_t Recased(char32_t c, decltype(Y_ToLowerStr)* recase) {
    if (!IsTextCodePoint(c)) return c;
    std::string bytes = EncodeUtf8(c);
    recase(bytes.data(), -1, Y_CHARSET_UTF8);
    return Y_UTF8ToUnicode(bytes.c_str(), -1);
  }

  static char_class_type ClassesOf(char32_t c) {
    if (c >= U'\n' && c <= U'\r') return kLineEnd | kControl;
    if (c == U'\t') return kBlank | kControl;
    if (c < U' ' || c == U'\x7F') return kControl;
    if (c == U'_') return kUnderscore | kPunctuation;
    if (!IsTextCodePoint(c)) return 0;
    const std::string bytes = EncodeUtf8(c);
    const auto is = [&bytes](auto test) { return test(bytes.c_str(), -1, Y_CHARSET_UTF8) != 0; };
    char_class_type classes = DigitValue(c, 16) >= 0 ? kHexDigit : char_class_type{0};
    if (is(Y_IsAlphabet) || is(Y_IsIdeograph)) classes |= kLetter;
    if (is(Y_IsDigital)) classes |= kDigit;
    if (is(Y_IsBlank)) classes |= kBlank;
    if (is(Y_IsPunct)) classes |= kPunctuation;
    if (Recased(c, Y_ToUpperStr) != c) classes |= kLower;
    if (Recased(c, Y_ToLowerStr) != c) classes |= kUpper;
    return classes;
  }

  static int DigitValue(char32_t c, int radix) {
    const char digit = c < 0x80 ? static_cast<char>(c) : '?';
    int value = -1;
    std::from_chars(&digit, &digit + 1, value, radix);
    return value;
  }

  // The members below are those that the library asks for.
  static size_t length(const char32_t* text) { return std::char_traits<char32_t>::length(text); }
  char32_t translate(char32_t c) const { return c; }
  char32_t translate_nocase(char32_t c) const { return Recased(c, Y_ToLowerStr); }
  string_type transform(const char32_t* first, const char32_t* last) const { return {first, last}; }
  string_type transform_primary(const char32_t* first, const char32_t* last) const {
    return {first, last};
  }
  string_type lookup_collatename(const char32_t* first, const char32_t* last) const {
    return last - first == 1 ? string_type(first, last) : string_type();
  }
  char_class_type lookup_classname(const char32_t* first, const char32_t* last) const {
    constexpr char_class_type kWord = kLetter | kDigit | kUnderscore;
    constexpr char_class_type kGraphic = kLetter | kDigit | kPunctuation;
    static constexpr std::pair<std::u32string_view, char_class_type> kNames[] = {
        {U"alnum", kLetter | kDigit},
        {U"alpha", kLetter},
        {U"blank", kBlank},
        {U"cntrl", kControl},
        {U"d", kDigit},
        {U"digit", kDigit},
        {U"graph", kGraphic},
        {U"h", kBlank},
        {U"l", kLower},
        {U"lower", kLower},
        {U"print", kGraphic | kBlank},
        {U"punct", kPunctuation},
        {U"s", kBlank | kLineEnd},
        {U"space", kBlank | kLineEnd},
        {U"u", kUpper},
        {U"upper", kUpper},
        {U"v", kLineEnd},
        {U"w", kWord},
        {U"word", kWord},
        {U"xdigit", kHexDigit}};
    string_type name(first, last);
    for (char32_t& c : name) c = translate_nocase(c);
    for (const auto& [known, classes] : kNames) {
      if (name == known) return classes;
    }
    return 0;
  }
  bool isctype(char32_t c, char_class_type classes) const { return (ClassesOf(c) & classes) != 0; }
  int value(char32_t c, int radix) const { return DigitValue(c, radix); }
  locale_type imbue(locale_type locale) { return locale; }
  locale_type getloc() const { return 0; }
};

using Expression = boost::basic_regex<char32_t, CodePointTraits>;

thread_local char last_complaint[Y_PROMPT_SIZE];

tagYKS_REGEX* Complain(std::string_view complaint) {
  last_complaint[complaint.copy(last_complaint, sizeof last_complaint - 1)] = '\0';
  Fail(YKE_BAD_REGEX, last_complaint);
  return nullptr;
}

std::u32string Decode(std::string_view text, int32_t charset) {
  std::u32string codes;
  codes.reserve(text.size());
  while (!text.empty()) {
    const size_t length = Y_CharLength(text.data(), text.size(), charset);
    codes += static_cast<char32_t>(
        Y_CharToUnicode(text.data(), static_cast<ptrdiff_t>(length), charset));
    text.remove_prefix(length);
  }
  return codes;
}

// The offset of the character that lies `count` characters after the one at `offset`.
size_t SkipCharacters(std::string_view text, size_t offset, ptrdiff_t count, int32_t charset) {
  while (count-- > 0) offset += Y_CharLength(&text[offset], text.size() - offset, charset);
  return offset;
}

constexpr size_t kCodePointNameLength = 6;

// The character that a name such as "\u4E2D" at the start of `text` stands for.
std::optional<char32_t> NamedCodePoint(std::string_view text) {
  if (!text.starts_with("\\u") || text.size() < kCodePointNameLength) return std::nullopt;
  uint32_t code = 0;
  const char* end = text.data() + kCodePointNameLength;
  if (std::from_chars(text.data() + 2, end, code, 16).ptr != end || !IsTextCodePoint(code)) {
    return std::nullopt;
  }
  return code;
}

// An escaped backslash starts no name.
size_t LiteralLength(std::string_view text) { return text.starts_with("\\\\") ? 2 : 1; }

}  // namespace
}  // namespace kernel

struct tagYKS_REGEX {
  kernel::Expression expression;
  int32_t charset;
};

int YKF_RegexExtended(const char* expression) {
  for (std::string_view rest = expression; !rest.empty();) {
    if (kernel::NamedCodePoint(rest)) return 1;
    rest.remove_prefix(kernel::LiteralLength(rest));
  }
  return 0;
}

void YKF_RegexUTF8Rule(char* expression) {
  constexpr std::string_view kOperators = "\\^$.|?*+-()[]{}";
  char* out = expression;
  for (std::string_view rest = expression; !rest.empty();) {
    if (const std::optional<char32_t> code = kernel::NamedCodePoint(rest)) {
      const std::string character = kernel::EncodeUtf8(*code);
      if (kOperators.find(character) != kOperators.npos) *out++ = '\\';
      out += character.copy(out, character.size());
      rest.remove_prefix(kernel::kCodePointNameLength);
    } else {
      const size_t length = kernel::LiteralLength(rest);
      std::memmove(out, rest.data(), length);
      out += length;
      rest.remove_prefix(length);
    }
  }
  *out = '\0';
}

tagYKS_REGEX* YKF_RegexCompile(const char* expression, uint32_t flags, int32_t charset) {
  if (flags & YKS_REGEX_UTF8) charset = Y_CHARSET_UTF8;
  if (std::strlen(expression) > kernel::kLongestExpression) {
    return kernel::Complain("The expression is too long.");
  }
  kernel::Expression::flag_type syntax = kernel::Expression::perl;
  if (flags & YKS_REGEX_IGNORE_CASE) syntax |= kernel::Expression::icase;
  kernel::last_complaint[0] = '\0';
  return kernel::Guarded<tagYKS_REGEX*>(nullptr, [&] {
    try {
      return new tagYKS_REGEX{kernel::Expression(kernel::Decode(expression, charset), syntax),
                              charset};
    } catch (const std::runtime_error& error) {
      return kernel::Complain(error.what());
    } catch (const std::logic_error& error) {
      return kernel::Complain(error.what());
    }
  });
}

void YKF_RegexError(char* message, size_t capacity) {
  if (capacity == 0) return;
  message[std::string_view(kernel::last_complaint).copy(message, capacity - 1)] = '\0';
}

int YKF_RegexExecute(const tagYKS_REGEX* regex, const char* text, size_t length, size_t* offset,
                     size_t* match_length) {
  const std::string_view value(text, length);
  return kernel::Guarded(-1, [&] {
    const std::u32string codes = kernel::Decode(value, regex->charset);
    boost::match_results<const char32_t*> match;
    try {
      if (!boost::regex_search(codes.data(), codes.data() + codes.size(), match, regex->expression))
        return 0;
    } catch (const std::runtime_error& error) {
      kernel::Complain(error.what());
      return -1;
    }
    *offset = kernel::SkipCharacters(value, 0, match[0].first - codes.data(), regex->charset);
    *match_length =
        kernel::SkipCharacters(value, *offset, match[0].length(), regex->charset) - *offset;
    return 1;
  });
}

void YKF_RegexDelete(tagYKS_REGEX* regex) { delete regex; }
