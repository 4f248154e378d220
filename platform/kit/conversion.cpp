// Converting text between character sets, and between simplified and traditional Chinese.
#include <algorithm>
#include <cstring>

#include "allocation.h"
#include "characters.h"
#include "error.h"

using namespace kit;

namespace {

constexpr size_t kLargestGrowth = 4;  // bytes written for each byte read

struct Variant {
  char32_t from;
  char32_t to;
};

#include "chinese_variants.inc"

struct Conversion {
  int32_t from;
  int32_t to;
  bool lossy;
  std::span<const Variant> variants;
};

Conversion MakeConversion(int32_t from, int32_t to, uint32_t flags) {
  Conversion conversion{KnownCharset(from), KnownCharset(to), (flags & Y_CONVERT_LOSSY) != 0};
  if (flags & Y_CONVERT_TO_SIMPLIFIED) conversion.variants = kSimplifiedForms;
  if (flags & Y_CONVERT_TO_TRADITIONAL) conversion.variants = kTraditionalForms;
  return conversion;
}

char32_t VariantOf(char32_t code_point, std::span<const Variant> variants) {
  const auto found = std::partition_point(variants.begin(), variants.end(),
                                          [&](const Variant& v) { return v.from < code_point; });
  return found != variants.end() && found->from == code_point ? found->to : kNoCharacter;
}

// What a character that is not ASCII becomes, kept in `room` when it changes; empty for nothing.
std::string_view ConvertCharacter(std::string_view character, const Conversion& conversion,
                                  Encoded& room) {
  const char32_t code_point = Decode(character, conversion.from);
  room = Encode(VariantOf(code_point, conversion.variants), conversion.to);
  if (room.length > 0) return room.View();
  if (conversion.from == conversion.to) return character;
  room = Encode(code_point, conversion.to);
  return room.length == 0 && conversion.lossy ? "?" : room.View();
}

struct Converted {
  size_t length;
  int32_t error;  // why it stopped before the end of the text
};

// Converts as far as it can into `out`, which is not empty, and adds a zero.
Converted Convert(std::string_view text, const Conversion& conversion, std::span<char> out) {
  Converted done{};
  while (!text.empty() && done.error == 0) {
    std::string_view character = TakeCharacter(text, conversion.from);
    Encoded room;
    if (!IsAscii(character[0])) character = ConvertCharacter(character, conversion, room);
    if (character.empty()) {
      done.error = Y_ERROR_CHARSET;
    } else if (character.size() >= out.size() - done.length) {
      done.error = Y_ERROR_ARGUMENT;
    } else {
      for (const char byte : character) out[done.length++] = byte;
    }
  }
  out[done.length] = '\0';
  return done;
}

}  // namespace

ptrdiff_t Y_ConvertStream(const char* text, ptrdiff_t length, int32_t from, char* out,
                          size_t capacity, int32_t to, uint32_t flags) {
  const Converted done =
      capacity == 0 ? Converted{.error = Y_ERROR_ARGUMENT}
                    : Convert(Text(text, length), MakeConversion(from, to, flags), {out, capacity});
  if (done.error == 0) return static_cast<ptrdiff_t>(done.length);
  Fail(done.error);
  return -1;
}

int Y_ChangeCharset(char* text, size_t capacity, int32_t from, int32_t to) {
  const std::string_view original = text;
  if (KnownCharset(from) == KnownCharset(to) ||
      std::all_of(original.begin(), original.end(), IsAscii)) {
    return 1;
  }
  capacity = std::min(capacity, original.size() * kLargestGrowth + 1);
  const Owned<char> converted = Make<char>(capacity);
  if (!converted || Y_ConvertStream(text, -1, from, converted.get(), capacity, to, 0) < 0) return 0;
  std::strcpy(text, converted.get());
  return 1;
}

size_t Y_TranslateText(const char* text, int32_t from, char* out, size_t capacity, int32_t to) {
  if (capacity == 0) return 0;
  return Convert(Text(text), MakeConversion(from, to, Y_CONVERT_LOSSY), {out, capacity}).length;
}
