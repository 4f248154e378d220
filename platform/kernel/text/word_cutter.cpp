#include "text/word_cutter.h"

#include <algorithm>
#include <array>

#include "text_rules.h"

namespace kernel {
namespace {

enum class CharKind : uint8_t {
  kSeparator,
  kSentenceEnd,
  kSegmentEnd,
  kIdeograph,
  kDigit,  // this and those below make up words
  kLetter,
  kAsciiCapital
};

struct Character {
  CharKind kind;
  size_t length;
};

constexpr uint8_t kFirstNonAscii = 0x80;
constexpr uint32_t kIdeographicFullStop = 0x3002;
constexpr uint32_t kFullWidthExclamation = 0xFF01;
constexpr uint32_t kFullWidthQuestion = 0xFF1F;

constexpr auto kAsciiKinds = [] {
  std::array<CharKind, kFirstNonAscii> kinds{};
  for (size_t c = '0'; c <= '9'; ++c) kinds[c] = CharKind::kDigit;
  for (size_t c = 'a'; c <= 'z'; ++c) kinds[c] = CharKind::kLetter;
  for (size_t c = 'A'; c <= 'Z'; ++c) kinds[c] = CharKind::kAsciiCapital;
  kinds['.'] = kinds['!'] = kinds['?'] = CharKind::kSentenceEnd;
  kinds['\n'] = CharKind::kSegmentEnd;
  return kinds;
}();

Character MultiByteCharacter(std::string_view rest, int32_t charset) {
  const size_t length = Y_CharLength(rest.data(), rest.size(), charset);
  const auto size = static_cast<ptrdiff_t>(length);
  if (length == 1) return {CharKind::kSeparator, length};
  if (Y_IsIdeograph(rest.data(), size, charset)) return {CharKind::kIdeograph, length};
  if (Y_IsAlphabet(rest.data(), size, charset)) return {CharKind::kLetter, length};
  if (Y_IsDigital(rest.data(), size, charset)) return {CharKind::kDigit, length};
  const uint32_t code = Y_CharToUnicode(rest.data(), size, charset);
  const bool ends_sentence =
      code == kIdeographicFullStop || code == kFullWidthExclamation || code == kFullWidthQuestion;
  return {ends_sentence ? CharKind::kSentenceEnd : CharKind::kSeparator, length};
}

inline Character CharacterAt(const WordCutter& cutter, size_t offset) {
  if (offset >= cutter.text.size()) return {CharKind::kSeparator, 0};
  const auto byte = static_cast<uint8_t>(cutter.text[offset]);
  if (byte < kFirstNonAscii) return {kAsciiKinds[byte], 1};
  return MultiByteCharacter(cutter.text.substr(offset), cutter.charset);
}

void EndSentence(WordPlace& place) {
  if (place.position == 0) return;
  place.position = 0;
  ++place.sentence;
  ++place.sentence_in_text;
}

void EndSegment(WordPlace& place) {
  if (place.position_in_segment == 0) return;
  EndSentence(place);
  place.position_in_segment = 0;
  place.sentence = 0;
  ++place.segment;
}

// Moves to the start of the next word and answers its first character, of length 0 at the end.
Character SkipSeparators(WordCutter& cutter) {
  for (;;) {
    const Character character = CharacterAt(cutter, cutter.offset);
    if (character.kind >= CharKind::kIdeograph || character.length == 0) return character;
    if (character.kind == CharKind::kSentenceEnd) EndSentence(cutter.next);
    if (character.kind == CharKind::kSegmentEnd) EndSegment(cutter.next);
    cutter.offset += character.length;
  }
}

// Moves past a run of letters and digits; answers whether folding could change it.
bool SkipRun(WordCutter& cutter, Character character) {
  size_t offset = cutter.offset;
  bool may_fold = false;
  while (character.kind >= CharKind::kDigit) {
    may_fold |= character.kind == CharKind::kAsciiCapital || character.length > 1;
    offset += character.length;
    const bool after_digit = character.kind == CharKind::kDigit;
    character = CharacterAt(cutter, offset);
    if (after_digit && character.kind == CharKind::kSentenceEnd && cutter.text[offset] == '.' &&
        CharacterAt(cutter, offset + 1).kind == CharKind::kDigit) {
      character.kind = CharKind::kDigit;
    }
  }
  cutter.offset = offset;
  return may_fold;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<uint8_t>(c) < kFirstNonAscii; });
}

// Both copy a word to `out` in the other case. Only in ASCII can that go byte by byte: elsewhere a
// trail byte may look like a letter.
std::string_view Lowered(std::string_view word, int32_t charset, char* out) {
  if (IsAscii(word)) {
    std::transform(word.begin(), word.end(), out, [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
  } else {
    Y_ToLowerStr(out, static_cast<ptrdiff_t>(word.copy(out, word.size())), charset);
  }
  return {out, word.size()};
}

std::string_view Raised(std::string_view word, int32_t charset, char* out) {
  Y_ToUpperStr(out, static_cast<ptrdiff_t>(word.copy(out, word.size())), charset);
  return {out, word.size()};
}

void Fold(WordCutter& cutter, Word& word) {
  const std::string_view written = word.folded;
  const std::string_view lowered = Lowered(written, cutter.charset, cutter.folded);
  const size_t first = Y_CharLength(written.data(), written.size(), cutter.charset);
  if (written.substr(0, first) != lowered.substr(0, first)) {
    char raised[YKS_TERM_SIZE];
    const bool has_small_letter = written != Raised(written, cutter.charset, raised);
    word.case_form = has_small_letter ? CaseForm::kCapitalized : CaseForm::kUpper;
  }
  if (!cutter.keeps_case) word.folded = lowered;
}

}  // namespace

bool NextWord(WordCutter& cutter, Word& word) {
  const Character first = SkipSeparators(cutter);
  if (first.length == 0) return false;

  const size_t start = cutter.offset;
  bool may_fold = false;
  word.is_ideograph = first.kind == CharKind::kIdeograph;
  if (word.is_ideograph) {
    cutter.offset += first.length;
  } else {
    may_fold = SkipRun(cutter, first);
  }
  word.bytes = {cutter.text.data() + start, cutter.offset - start};
  word.folded = CutAtCharacter(word.bytes, YKS_TERM_SIZE - 1, cutter.charset);
  word.case_form = CaseForm::kLower;
  if (may_fold) Fold(cutter, word);

  word.place = cutter.next;
  ++cutter.next.position;
  ++cutter.next.position_in_segment;
  ++cutter.next.position_in_text;
  return true;
}

}  // namespace kernel
