// What a character is, and its other case and other width.
#include <algorithm>
#include <cstring>

#include "characters.h"

using namespace kit;

namespace {

enum class Kind : uint8_t { kOther, kLetter, kIdeograph, kDigit, kBlank, kPunctuation };

struct Properties {
  Kind kind;
  char ascii_mark;   // what a punctuation mark stands for, or 0
  int32_t to_lower;  // distances to the other cases
  int32_t to_upper;
};

// The code points are cut into pages of kPageSize. kPageNumbers says which page of kPages each one
// is like, and that holds an index into kProperties for each code point.
#include "character_properties.inc"

constexpr char32_t kFullWidthDistance = U'！' - U'!';
constexpr char32_t kFullWidthBlank = U'\u3000';

const Properties& PropertiesOf(char32_t code_point) {
  if (code_point / kPageSize >= std::size(kPageNumbers)) return kProperties[0];
  const size_t page = kPageNumbers[code_point / kPageSize];
  return kProperties[kPages[page * kPageSize + code_point % kPageSize]];
}

Kind KindOf(const char* text, ptrdiff_t length, int32_t charset) {
  return PropertiesOf(DecodeFirst(text, length, charset)).kind;
}

// The other case of a character that is not ASCII; empty unless there is one of the same length.
Encoded OtherCase(std::string_view character, int32_t Properties::*distance, int32_t charset) {
  const char32_t code_point = Decode(character, charset);
  const int32_t step = PropertiesOf(code_point).*distance;
  if (step == 0) return {};
  const Encoded other = Encode(code_point + static_cast<char32_t>(step), charset);
  return other.length == character.size() ? other : Encoded{};
}

template <char (*kChangeAscii)(char), int32_t Properties::*kDistance>
void ChangeCase(char* text, ptrdiff_t length, int32_t charset) {
  for (std::string_view rest = Text(text, length); !rest.empty();) {
    const std::string_view character = TakeCharacter(rest, charset);
    if (character.size() == 1) {
      *text = kChangeAscii(*text);
    } else {
      const Encoded other = OtherCase(character, kDistance, charset);
      std::copy_n(other.bytes, other.length, text);
    }
    text += character.size();
  }
}

// Takes the first character off and answers it in lower case, kept in `room` when that differs.
std::string_view TakeLowerCase(std::string_view& text, int32_t charset, Encoded& room) {
  const std::string_view character = TakeCharacter(text, charset);
  room = character.size() == 1 ? Encoded{{AsciiLower(character[0])}, 1}
                               : OtherCase(character, &Properties::to_lower, charset);
  return room.length > 0 ? room.View() : character;
}

}  // namespace

int Y_IsIdeograph(const char* text, ptrdiff_t length, int32_t charset) {
  return KindOf(text, length, charset) == Kind::kIdeograph;
}

int Y_IsAlphabet(const char* text, ptrdiff_t length, int32_t charset) {
  return KindOf(text, length, charset) == Kind::kLetter;
}

int Y_IsDigital(const char* text, ptrdiff_t length, int32_t charset) {
  return KindOf(text, length, charset) == Kind::kDigit;
}

int Y_IsBlank(const char* text, ptrdiff_t length, int32_t charset) {
  return KindOf(text, length, charset) == Kind::kBlank;
}

int Y_IsPunct(const char* text, ptrdiff_t length, int32_t charset) {
  const Properties& properties = PropertiesOf(DecodeFirst(text, length, charset));
  if (properties.kind != Kind::kPunctuation) return 0;
  return properties.ascii_mark != 0 ? properties.ascii_mark : -1;
}

int Y_IsNormalStr(const char* text, ptrdiff_t length, int32_t charset) {
  std::string_view rest = Text(text, length);
  if (rest.empty()) return 0;
  while (!rest.empty()) {
    const char32_t code_point = Decode(TakeCharacter(rest, charset), charset);
    const Kind kind = PropertiesOf(code_point).kind;
    if (kind != Kind::kLetter && kind != Kind::kIdeograph && kind != Kind::kDigit &&
        code_point != '_') {
      return 0;
    }
  }
  return 1;
}

void Y_ToLowerStr(char* text, ptrdiff_t length, int32_t charset) {
  ChangeCase<AsciiLower, &Properties::to_lower>(text, length, charset);
}

void Y_ToUpperStr(char* text, ptrdiff_t length, int32_t charset) {
  ChangeCase<AsciiUpper, &Properties::to_upper>(text, length, charset);
}

int Y_CompareCaseStr(const char* a, const char* b, int32_t charset) {
  std::string_view one = Text(a);
  std::string_view other = Text(b);
  while (!one.empty() && !other.empty()) {
    Encoded one_room, other_room;
    const int order =
        TakeLowerCase(one, charset, one_room).compare(TakeLowerCase(other, charset, other_room));
    if (order != 0) return order;
  }
  return int{!one.empty()} - int{!other.empty()};
}

char Y_ChineseToAscii(const char* text, ptrdiff_t length, int32_t charset) {
  const char32_t code_point = DecodeFirst(text, length, charset);
  if (code_point == kFullWidthBlank) return ' ';
  const char32_t ascii = code_point - kFullWidthDistance;
  return ascii >= '!' && ascii <= '~' ? static_cast<char>(ascii) : '\0';
}

size_t Y_AsciiToChinese(char ascii, char out[Y_CHAR_SIZE], int32_t charset) {
  Encoded wide{};
  if (ascii == ' ') wide = Encode(kFullWidthBlank, charset);
  if (ascii >= '!' && ascii <= '~') {
    wide = Encode(static_cast<char32_t>(ascii) + kFullWidthDistance, charset);
  }
  return CopyCharacters(wide.View(), charset, {out, Y_CHAR_SIZE});
}

size_t Y_AsciiToChineseStr(const char* text, char* out, size_t capacity, int32_t charset) {
  if (capacity == 0) return 0;
  size_t length = 0;
  for (const char ascii : Text(text)) {
    char wide[Y_CHAR_SIZE];
    const size_t size = Y_AsciiToChinese(ascii, wide, charset);
    if (size == 0 || size >= capacity - length) {
      length = 0;
      break;
    }
    std::memcpy(out + length, wide, size);
    length += size;
  }
  out[length] = '\0';
  return length;
}
