#include "characters.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "system.h"

namespace kit {
namespace {

constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstHighSurrogate = 0xD800;
constexpr char32_t kFirstLowSurrogate = 0xDC00;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kReplacementCharacter = 0xFFFD;

uint32_t Byte(std::string_view text, size_t at) { return static_cast<uint8_t>(text[at]); }

template <typename... Bytes>
Encoded EncodedAs(Bytes... bytes) {
  return {{static_cast<char>(bytes)...}, sizeof...(bytes)};
}

// ---- UTF-8 ----

char32_t Utf8Bits(std::string_view sequence) {
  char32_t bits = Byte(sequence, 0) & (0x7F >> sequence.size());
  for (size_t at = 1; at < sequence.size(); ++at) bits = bits << 6 | (Byte(sequence, at) & 0x3F);
  return bits;
}

char32_t DecodeUtf8(std::string_view character) {
  if (character.size() == kLongestCharacter) {
    return kFirstSupplementary + ((Utf8Bits(character.substr(0, 3)) - kFirstHighSurrogate) << 10) +
           (Utf8Bits(character.substr(3)) - kFirstLowSurrogate);
  }
  const char32_t bits = Utf8Bits(character);
  return bits >= kFirstHighSurrogate && bits <= kLastSurrogate ? kNoCharacter : bits;
}

Encoded EncodeUtf8(char32_t c) {
  const auto trail = [c](int shift) { return 0x80 | (c >> shift & 0x3F); };
  if (c < 0x800) return EncodedAs(0xC0 | c >> 6, trail(0));
  if (c < kFirstSupplementary) return EncodedAs(0xE0 | c >> 12, trail(6), trail(0));
  return EncodedAs(0xF0 | c >> 18, trail(12), trail(6), trail(0));
}

// ---- Two-byte characters of GB18030 and Big5 ----

// Filled from the operating system's converter at first use; 0 where there is no character.
struct DoubleByteTable {
  std::atomic<bool> filled;
  char32_t code_points[os::kBytePairs];
  uint16_t pairs[kFirstSupplementary];
};

void Fill(DoubleByteTable& table, int32_t charset) {
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  if (table.filled) return;
  os::ReadDoubleByteTable(charset, table.code_points);
  // Where Big5 has a character twice, the later one is the ordinary ideograph.
  for (uint32_t pair = os::kFirstLeadPair; pair < os::kBytePairs; ++pair) {
    const char32_t code_point = table.code_points[pair];
    if (code_point >= kAsciiEnd && code_point < kFirstSupplementary) {
      table.pairs[code_point] = static_cast<uint16_t>(pair);
    }
  }
  table.filled = true;
}

const DoubleByteTable& TableOf(int32_t charset) {
  static DoubleByteTable gb18030;
  static DoubleByteTable big5;
  DoubleByteTable& table = charset == Y_CHARSET_BIG5 ? big5 : gb18030;
  if (!table.filled) Fill(table, charset);
  return table;
}

// ---- Four-byte characters of GB18030 ----
//
// They are numbered in the order of their bytes: lead, digit, lead, digit. Few systems can convert
// them, but they run parallel to Unicode in some two hundred stretches.

constexpr uint32_t kFirstLead = 0x81;
constexpr uint32_t kLeads = 126;
constexpr uint32_t kDigits = 10;

struct Stretch {
  uint32_t first_number;
  char32_t first_code_point;
  uint32_t count;
};

#include "gb18030_stretches.inc"

// The last stretch that begins at or before `value`, when it reaches that far.
template <typename Value>
const Stretch* FindStretch(Value Stretch::*first, Value value) {
  const Stretch* after =
      std::partition_point(std::begin(kStretches), std::end(kStretches),
                           [&](const Stretch& stretch) { return stretch.*first <= value; });
  if (after == kStretches) return nullptr;
  const Stretch* stretch = after - 1;
  return value - stretch->*first < stretch->count ? stretch : nullptr;
}

char32_t DecodeFourBytes(std::string_view character) {
  const auto half = [&](size_t at) {
    return (Byte(character, at) - kFirstLead) * kDigits + Byte(character, at + 1) - '0';
  };
  const uint32_t number = half(0) * kLeads * kDigits + half(2);
  const Stretch* stretch = FindStretch(&Stretch::first_number, number);
  return stretch ? stretch->first_code_point + (number - stretch->first_number) : kNoCharacter;
}

Encoded EncodeFourBytes(char32_t code_point) {
  const Stretch* stretch = FindStretch(&Stretch::first_code_point, code_point);
  if (!stretch) return {};
  const uint32_t number = stretch->first_number + (code_point - stretch->first_code_point);
  const uint32_t high = number / (kLeads * kDigits);
  const uint32_t low = number % (kLeads * kDigits);
  return EncodedAs(kFirstLead + high / kDigits, '0' + high % kDigits, kFirstLead + low / kDigits,
                   '0' + low % kDigits);
}

}  // namespace

char32_t Decode(std::string_view character, int32_t charset) {
  if (character.size() == 1) return IsAscii(character[0]) ? Byte(character, 0) : kNoCharacter;
  if (KnownCharset(charset) == Y_CHARSET_UTF8) return DecodeUtf8(character);
  if (character.size() == 4) return DecodeFourBytes(character);
  const char32_t found = TableOf(charset).code_points[Byte(character, 0) << 8 | Byte(character, 1)];
  return found != 0 ? found : kNoCharacter;
}

char32_t DecodeFirst(const char* text, ptrdiff_t length, int32_t charset) {
  if (!text || length == 0) return kNoCharacter;
  if (IsAscii(*text)) return static_cast<char32_t>(*text);
  if (length < 0) {
    for (length = 1; length < ptrdiff_t{kLongestCharacter} && text[length] != '\0';) ++length;
  }
  std::string_view rest = Text(text, length);
  return Decode(TakeCharacter(rest, charset), charset);
}

Encoded Encode(char32_t code_point, int32_t charset) {
  if (code_point < kAsciiEnd) return EncodedAs(code_point);
  if (code_point > kLastCodePoint) return {};
  if (KnownCharset(charset) == Y_CHARSET_UTF8) return EncodeUtf8(code_point);
  const uint16_t pair = code_point < kFirstSupplementary ? TableOf(charset).pairs[code_point] : 0;
  if (pair != 0) return EncodedAs(pair >> 8, pair);
  return charset == Y_CHARSET_GB18030 ? EncodeFourBytes(code_point) : Encoded{};
}

size_t CopyCharacters(std::string_view text, int32_t charset, std::span<char> out) {
  if (out.empty()) return 0;
  size_t length = text.size();
  if (length >= out.size()) {
    std::string_view rest = text;
    for (size_t end = 0; end < out.size(); end += TakeCharacter(rest, charset).size()) length = end;
  }
  std::memmove(out.data(), text.data(), length);
  out[length] = '\0';
  return length;
}

}  // namespace kit

using namespace kit;

int32_t Y_LocaleCharset(int32_t) { return Y_CHARSET_UTF8; }

uint32_t Y_CharToUnicode(const char* text, ptrdiff_t length, int32_t charset) {
  const char32_t code_point = DecodeFirst(text, length, charset);
  return code_point == kNoCharacter ? kReplacementCharacter : code_point;
}

uint32_t Y_UTF8ToUnicode(const char* text, ptrdiff_t length) {
  return Y_CharToUnicode(text, length, Y_CHARSET_UTF8);
}

size_t Y_DesurrogateUTF8(char* text) {
  size_t length = 0;
  for (std::string_view rest = text; !rest.empty();) {
    std::string_view character = TakeCharacter(rest, Y_CHARSET_UTF8);
    Encoded joined;
    if (character.size() == kLongestCharacter) {
      joined = EncodeUtf8(DecodeUtf8(character));
      character = joined.View();
    }
    for (const char byte : character) text[length++] = byte;
  }
  text[length] = '\0';
  return length;
}
