#include "order/collation.h"

#include <utility>

#include "kvosearch.h"

namespace kvo {
namespace {

struct Reading {
  uint16_t code;     // 0: the character has none
  uint16_t phrases;  // its index in kPhraseOffsets; 0: it starts no phrase
};

#include "collation_tables.inc"

constexpr char kCodeMark = '\x7F';
constexpr size_t kCodeBytes = 3;
constexpr uint32_t kFirstDoubleByte = 0x8140;
constexpr uint32_t kFirstCodePoint = 0x3000;
constexpr uint32_t kLastCodePoint = 0x9FFF;
constexpr uint16_t kSecondStageLimit = 0x8000;

// A phrase lists its followers in GBK, Big5 and UTF-8 in turn: 2, 2 and 3 bytes each.
constexpr size_t kFollowerBytes = 7;

struct CollationForm {
  const Reading* readings;
  const uint16_t* strokes;
  size_t width;         // bytes of an ideograph
  size_t forms_before;  // bytes per follower that come before this form in a phrase
};

CollationForm FormOf(Charset charset) {
  if (charset == Y_CHARSET_UTF8) return {kUtf8Readings, kUtf8Strokes, 3, 4};
  if (charset == Y_CHARSET_BIG5) return {kBig5Readings, kBig5Strokes, 2, 2};
  return {kGbkReadings, kGbkStrokes, 2, 0};
}

std::optional<uint32_t> TableIndex(std::string_view character, const CollationForm& form) {
  if (character.size() != form.width) return std::nullopt;
  if (form.width == 2) {
    return (static_cast<uint8_t>(character[0]) << 8 | static_cast<uint8_t>(character[1])) -
           kFirstDoubleByte;
  }
  const uint32_t code_point = Y_UTF8ToUnicode(character.data(), KitLength(character));
  if (code_point < kFirstCodePoint || code_point > kLastCodePoint) return std::nullopt;
  return code_point - kFirstCodePoint;
}

uint16_t StrokeCode(const CollationForm& form, uint32_t index) {
  const uint16_t value = form.strokes[index];
  return value < kSecondStageLimit ? kStrokeCodes[value] : value;
}

// The codes of a character and its followers, when they make one of the character's phrases.
std::string_view MatchPhrase(const CollationForm& form, uint16_t phrases, std::string_view rest) {
  if (phrases == 0) return {};
  const char* entry = reinterpret_cast<const char*>(kPhraseList + kPhraseOffsets[phrases]);
  const char* phrase = entry + 2;
  for (int left = static_cast<uint8_t>(entry[1]); left > 0; --left) {
    const size_t count = static_cast<uint8_t>(*phrase++);
    const std::string_view followers(phrase + count * form.forms_before, count * form.width);
    const std::string_view codes(phrase + count * kFollowerBytes, (count + 1) * kCodeBytes);
    if (rest.starts_with(followers)) return codes;
    phrase = codes.data() + codes.size();
  }
  return {};
}

char* WriteCode(uint16_t code, char* out) {
  *out++ = kCodeMark;
  *out++ = static_cast<char>(code >> 8);
  *out++ = static_cast<char>(code);
  return out;
}

}  // namespace

size_t CollateKeyBuild(std::string_view text, Charset charset, uint8_t mode, char* key) {
  if (charset != Y_CHARSET_UTF8 && charset != Y_CHARSET_BIG5) charset = Y_CHARSET_GB18030;
  const CollationForm form = FormOf(charset);
  const bool minds_phrases = mode != YKS_COLLATE_PINYIN && mode != YKS_COLLATE_STROKES;
  char* out = key;
  // The last character of a phrase may start the next; if not, it keeps the code that it has.
  bool is_coded = false;
  while (!text.empty() && text.front() != '\0') {
    const std::string_view character = CharAt(text, 0, charset);
    const std::optional<uint32_t> index = TableIndex(character, form);
    const Reading reading = index ? form.readings[*index] : Reading{};
    const std::string_view codes =
        minds_phrases ? MatchPhrase(form, reading.phrases, text.substr(character.size())) : "";
    if (!codes.empty()) {
      out = std::copy(codes.begin(), codes.end(), is_coded ? out - kCodeBytes : out);
      text.remove_prefix((codes.size() / kCodeBytes - 1) * form.width);
      is_coded = true;
      continue;
    }
    text.remove_prefix(character.size());
    if (std::exchange(is_coded, false)) continue;
    const uint16_t code =
        index && mode == YKS_COLLATE_STROKES ? StrokeCode(form, *index) : reading.code;
    out = code != 0 ? WriteCode(code, out) : std::copy(character.begin(), character.end(), out);
  }
  *out = '\0';
  return static_cast<size_t>(out - key);
}

}  // namespace kvo
