// The text of HTML and XML documents.
//
// The characters of markup are never trail bytes in our character sets, so it is found byte by
// byte.
#include <algorithm>
#include <charconv>
#include <span>

#include "kvokernel.h"
#include "text/document_text.h"
#include "text/unicode.h"

namespace kernel {
namespace {

struct Entity {
  std::string_view name;
  char32_t code;
};

// Names are matched with their case, since "auml" and "Auml" are different characters.
constexpr Entity kEntities[] = {
    {"amp", U'&'},    {"lt", U'<'},     {"gt", U'>'},     {"quot", U'"'},   {"apos", U'\''},
    {"nbsp", U' '},   {"copy", U'©'},   {"reg", U'®'},    {"trade", U'™'},  {"deg", U'°'},
    {"middot", U'·'}, {"times", U'×'},  {"euro", U'€'},   {"pound", U'£'},  {"yen", U'¥'},
    {"ndash", U'–'},  {"mdash", U'—'},  {"lsquo", U'‘'},  {"rsquo", U'’'},  {"ldquo", U'“'},
    {"rdquo", U'”'},  {"laquo", U'«'},  {"raquo", U'»'},  {"hellip", U'…'}, {"bull", U'•'},
    {"agrave", U'à'}, {"aacute", U'á'}, {"acirc", U'â'},  {"auml", U'ä'},   {"ccedil", U'ç'},
    {"egrave", U'è'}, {"eacute", U'é'}, {"ecirc", U'ê'},  {"iacute", U'í'}, {"ntilde", U'ñ'},
    {"oacute", U'ó'}, {"ouml", U'ö'},   {"uacute", U'ú'}, {"uuml", U'ü'},   {"szlig", U'ß'},
    {"Auml", U'Ä'},   {"Eacute", U'É'}, {"Ouml", U'Ö'},   {"Uuml", U'Ü'}};
// Counts the '&' and the ';' too. The limit keeps a lone '&' from being paired with a distant
// semicolon.
constexpr size_t kLongestReference = 12;

// The elements of HTML that do not end a line: some stand inside a word, some between words.
constexpr std::string_view kInlineElements[] = {
    "a",    "abbr", "b", "big",   "cite", "code",   "del", "em",  "font", "i", "ins",
    "mark", "q",    "s", "small", "span", "strong", "sub", "sup", "tt",   "u", "wbr"};
constexpr std::string_view kSpacedElements[] = {"img", "input", "label", "td", "th"};
// What these hold is no text, and may look like markup.
constexpr std::string_view kOpaqueElements[] = {"script", "style"};

constexpr std::string_view kWhiteSpace = " \t\r\n\f";

// The readers consume `rest` from the front, so views taken from it earlier stay valid as long as
// the document does.
struct Extraction {
  std::string_view rest;
  int32_t charset;
  bool is_html;
  std::string& text;
  char gap = '\0';  // the blank or line feed that is owed before any further text
};

// Ignores case and compares only the beginning. The size is checked first because the view need
// not end in a terminator.
bool StartsWithName(std::string_view text, std::string_view name) {
  return text.size() >= name.size() && YSTRNCMPI(text.data(), name.data(), name.size()) == 0;
}

bool IsOneOf(std::string_view name, std::span<const std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [name](std::string_view listed) {
    return name.size() == listed.size() && StartsWithName(name, listed);
  });
}

// An owed line feed outranks a blank and stays until AddText pays it.
void AddGap(Extraction& out, char gap) {
  if (out.gap != '\n') out.gap = gap;
}

// White space is only owed, never written at once, so runs shrink to one character and none is
// left at either end. "<p>one </p> <p>two" gives "one", a line feed and "two".
void AddText(Extraction& out, std::string_view text) {
  for (const char c : text) {
    if (c == '\0' || kWhiteSpace.find(c) != kWhiteSpace.npos) {
      AddGap(out, ' ');
      continue;
    }
    if (out.gap != '\0' && !out.text.empty()) out.text += out.gap;
    out.gap = '\0';
    out.text += c;
  }
}

// Takes everything up to and with `end`; false when the document ends first.
bool SkipPast(Extraction& out, std::string_view end) {
  // When `end` is missing, nothing is taken.
  const size_t found = out.rest.find(end);
  if (found == out.rest.npos) return false;
  out.rest.remove_prefix(found + end.size());
  return true;
}

// The character that "amp", "#38" or "#x26" stands for, or 0.
char32_t ReferredCharacter(std::string_view name) {
  if (!name.starts_with('#')) {
    const auto* entity = std::find_if(std::begin(kEntities), std::end(kEntities),
                                      [name](const Entity& known) { return known.name == name; });
    return entity == std::end(kEntities) ? 0 : entity->code;
  }
  const bool is_hex = StartsWithName(name, "#x");
  name.remove_prefix(is_hex ? 2 : 1);
  uint32_t code = 0;
  const char* end = name.data() + name.size();
  // No check of the error is needed: without digits, or with a number too large for `code`, it
  // stays 0, which already means no character.
  const bool is_whole = std::from_chars(name.data(), end, code, is_hex ? 16 : 10).ptr == end;
  return is_whole && IsTextCodePoint(code) ? code : 0;
}

// Expects `rest` to start with '&'. When no character is found, only the '&' is taken and the
// remainder is read as text, so "AT&T" stays as it is. A resolved '<' goes straight to the text
// and cannot open a tag.
void ReadReference(Extraction& out) {
  const size_t end = out.rest.substr(0, kLongestReference).find(';');
  const char32_t code = end == out.rest.npos ? 0 : ReferredCharacter(out.rest.substr(1, end - 1));
  if (code == 0) {
    AddText(out, "&");
    out.rest.remove_prefix(1);
    return;
  }
  char character[Y_CHAR_SIZE];
  Y_TranslateText(EncodeUtf8(code).c_str(), Y_CHARSET_UTF8, character, sizeof character,
                  out.charset);
  // One that the character set lacks must not turn into the end of a sentence.
  AddText(out, character[0] == '?' && code != U'?' ? " " : character);
  out.rest.remove_prefix(end + 1);
}

// A '>' inside the quoted value of an attribute does not end the tag.
bool SkipTag(Extraction& out) {
  for (;;) {
    // Only a quote that follows '=' opens a value. In <a title="x > y"> the first stop is the '=',
    // the value is skipped up to its closing quote, and the next '>' ends the tag.
    const size_t stop = out.rest.find_first_of("=>");
    if (stop == out.rest.npos) return false;
    const bool is_end = out.rest[stop] == '>';
    out.rest.remove_prefix(stop + 1);
    if (is_end) return true;
    // With nothing but blanks left the search answers npos, which the minimum turns into the whole
    // rest.
    out.rest.remove_prefix(std::min(out.rest.find_first_not_of(kWhiteSpace), out.rest.size()));
    if (out.rest.starts_with('"') || out.rest.starts_with('\'')) {
      const std::string_view quote = out.rest.substr(0, 1);
      out.rest.remove_prefix(1);
      if (!SkipPast(out, quote)) return false;
    }
  }
}

bool SkipElementContent(Extraction& out, std::string_view name) {
  // Other closing tags, such as those within the strings of a script, are passed over.
  while (SkipPast(out, "</")) {
    if (StartsWithName(out.rest, name)) return SkipTag(out);
  }
  return false;
}

bool ReadTag(Extraction& out) {
  const bool is_closing = out.rest.starts_with("</");
  out.rest.remove_prefix(is_closing ? 2 : 1);
  const std::string_view name = out.rest.substr(0, out.rest.find_first_of(" \t\r\n\f/>"));
  if (!SkipTag(out)) return false;
  // An inline element owes nothing, so "<b>H</b>ello" stays one word. In HTML a table cell owes a
  // blank and unlisted elements a line feed; in XML every tag owes a line feed.
  if (!out.is_html || !IsOneOf(name, kInlineElements)) {
    AddGap(out, out.is_html && IsOneOf(name, kSpacedElements) ? ' ' : '\n');
  }
  // Only an opening tag has content to skip; after a stray closing one the search would swallow
  // what follows.
  const bool is_opaque = out.is_html && !is_closing && IsOneOf(name, kOpaqueElements);
  return !is_opaque || SkipElementContent(out, name);
}

bool ReadMarkup(Extraction& out) {
  constexpr std::string_view kDataStart = "<![CDATA[";
  constexpr std::string_view kDataEnd = "]]>";
  // Comments and CDATA must be tested before ReadTag, which would end them at the first '>'
  // outside a quoted value. A comment owes no gap, so the text on both sides of it joins.
  if (out.rest.starts_with("<!--")) return SkipPast(out, "-->");
  if (out.rest.starts_with(kDataStart)) {
    out.rest.remove_prefix(kDataStart.size());
    // The data goes out unread, with '&' and '<' as plain characters. If its end is missing,
    // everything up to the end of the document is kept before the failure is reported.
    AddText(out, out.rest.substr(0, out.rest.find(kDataEnd)));
    return SkipPast(out, kDataEnd);
  }
  const auto next = static_cast<uint8_t>(out.rest.size() > 1 ? out.rest[1] : ' ');
  const bool is_letter = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
  // In HTML a '<' before anything else is text, as in "a < b"; the blank assumed at the end of the
  // document makes a last '<' text too.
  if (!out.is_html || is_letter || next == '/' || next == '!' || next == '?') return ReadTag(out);
  AddText(out, "<");
  out.rest.remove_prefix(1);
  return true;
}

// The state is a copy, but `text` is the caller's string and is cleared first, so the document
// must not lie in it. Each turn takes the text up to the next '<' or '&' and then at least that
// character, so the loop ends. On failure `text` keeps what was read.
bool ExtractText(Extraction out) {
  out.text.clear();
  for (;;) {
    const size_t markup = out.rest.find_first_of("<&");
    AddText(out, out.rest.substr(0, markup));
    if (markup == out.rest.npos) return true;
    out.rest.remove_prefix(markup);
    if (out.rest[0] == '&') {
      ReadReference(out);
    } else if (!ReadMarkup(out)) {
      return false;
    }
  }
}

}  // namespace

bool HtmlText(std::string_view document, int32_t charset, std::string& text) {
  return ExtractText({.rest = document, .charset = charset, .is_html = true, .text = text});
}

bool XmlText(std::string_view document, int32_t charset, std::string& text) {
  return ExtractText({.rest = document, .charset = charset, .is_html = false, .text = text});
}

}  // namespace kernel
