#include "compile/operand_text.h"

#include <algorithm>

namespace kvo {
namespace {

struct Conversion {
  std::string_view kept_escapes = "%?\\";
  bool is_list = false;
  bool keeps_quotes = false;
};

// Holds white space back until it is known to lie between two words.
struct TextWriter {
  std::string text;
  bool is_item_started = false;
  char pending_space = '\0';

  // A line break stays one, since the key of a string leaves it out.
  void Space(char space) {
    if (is_item_started && pending_space != ' ') pending_space = space == '\r' ? '\r' : ' ';
  }
  void Append(std::string_view characters) {
    if (pending_space != '\0') text += pending_space;
    text += characters;
    pending_space = '\0';
    is_item_started = true;
  }
  void Separate(char separator) {
    text += separator;
    pending_space = '\0';
    is_item_started = false;
  }
};

constexpr std::string_view kRangeKeyword = "TO";

bool StartsWithRangeKeyword(std::string_view text) {
  return StartsWithIgnoringCase(text, kRangeKeyword) &&
         (text.size() == kRangeKeyword.size() || IsAsciiSpace(text[kRangeKeyword.size()]));
}

std::string Convert(std::string_view text, Charset charset, const Conversion& how) {
  TextWriter writer;
  bool is_quoted = false;
  bool is_between_pieces = false;
  size_t keyword_left = 0;
  ForEachOperandChar(text, charset, [&](std::string_view character, bool is_escaped) {
    const char first = character.front();
    const bool is_syntax = !is_escaped && !is_quoted;
    const std::string_view rest = text.substr(static_cast<size_t>(character.data() - text.data()));
    if (keyword_left > 0) {
      --keyword_left;
    } else if (is_escaped && !is_quoted && !how.keeps_quotes && IsAsciiSpace(first)) {
      // An escaped blank still only parts two words.
      writer.Space(first);
    } else if (is_escaped || first == '\\') {
      if (how.kept_escapes.find(first) != std::string_view::npos) writer.Append("\\");
      writer.Append(character);
    } else if (first == '\'') {
      is_quoted = !is_quoted;
      if (how.keeps_quotes) writer.Append(character);
    } else if (is_syntax && IsAsciiSpace(first)) {
      writer.Space(how.keeps_quotes ? ' ' : first);
    } else if (is_syntax && how.is_list && first == ',') {
      writer.Separate(kItemSeparator);
    } else if (how.is_list && is_between_pieces && StartsWithRangeKeyword(rest)) {
      writer.Separate(kBoundSeparator);
      keyword_left = kRangeKeyword.size() - 1;
    } else {
      const bool holds_words_together = how.keeps_quotes && IsAsciiSpace(first);
      writer.Append(holds_words_together ? std::string_view(&kQuotedBlank, 1) : character);
    }
    is_between_pieces = !is_escaped && !is_quoted && (IsAsciiSpace(first) || first == '\'');
  });
  return std::move(writer.text);
}

}  // namespace

std::string OperandTextConvert(std::string_view text, Charset charset) {
  return Convert(text, charset, {});
}

std::string OperandRangeConvert(std::string_view text, Charset charset) {
  return Convert(text, charset, {.is_list = true});
}

std::string OperandListConvert(std::string_view text, Charset charset) {
  return Convert(text, charset, {.kept_escapes = "%?\\'", .keeps_quotes = true});
}

std::string OperandSpellConvert(std::string_view text, Charset charset) {
  return Convert(text, charset, {.kept_escapes = "%?\\{},"});
}

std::string UnescapeOperand(std::string_view text, Charset charset) {
  std::string value;
  ForEachOperandChar(text, charset, [&](std::string_view character, bool) { value += character; });
  return value;
}

std::string EscapeOperand(std::string_view value, Charset charset) {
  std::string text;
  for (size_t at = 0; at < value.size(); at += CharLength(value, at, charset)) {
    if (IsWildcard(value[at]) || value[at] == '\\') text += '\\';
    text += CharAt(value, at, charset);
  }
  return text;
}

bool WordHasWildcard(std::string_view text, Charset charset) {
  bool has_wildcard = false;
  ForEachOperandChar(text, charset, [&](std::string_view character, bool is_escaped) {
    has_wildcard |= !is_escaped && IsWildcard(character.front());
  });
  return has_wildcard;
}

bool WildcardOnlyText(std::string_view text) {
  const auto is_wildcard_or_space = [](char c) { return IsWildcard(c) || IsAsciiSpace(c); };
  return std::all_of(text.begin(), text.end(), is_wildcard_or_space) &&
         std::any_of(text.begin(), text.end(), IsWildcard);
}

}  // namespace kvo
