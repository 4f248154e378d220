/*
 * Builds shortened copies of a column's text and carries the hits over into them. ExcerptPlainCut
 * keeps the start of the text unchanged, while ExcerptShape sends one Walk through the head, the
 * skipped start, the lead and the rest, in that order. The walk's position and its remaining hits
 * only move forward, so the hits must come sorted by offset. Their offsets are worked out anew
 * during the copy, since collapsed blanks shift what follows.
 */
#include "deliver/excerpt.h"

#include <algorithm>

namespace kvo {
namespace {

// A text being copied into an excerpt.
struct Walk {
  std::string_view text;
  const ExcerptRules& rules;
  std::span<const HitSpan> spans;  // those still ahead
  size_t at = 0;
  Excerpt out = {};
};

bool IsBlank(std::string_view character, Charset charset) {
  // A single-byte line break is not blank here, which lets CopyText drop a carriage return instead
  // of turning it into a blank.
  if (character.size() == 1) return character[0] == ' ' || character[0] == '\t';
  return Y_IsBlank(character.data(), KitLength(character), charset) != 0;
}

size_t SkipLeadingSpace(std::string_view text, Charset charset) {
  size_t at = 0;
  while (at < text.size()) {
    const std::string_view character = CharAt(text, at, charset);
    if (!IsAsciiSpace(character[0]) && !IsBlank(character, charset)) break;
    at += character.size();
  }
  return at;
}

size_t SkipAll(std::string_view text, size_t at, std::string_view characters) {
  return std::min(text.find_first_not_of(characters, at), text.size());
}

void AddBlank(std::string& out) {
  if (!out.ends_with(' ')) out += ' ';
}

// Lines are joined with a blank where words would else run together, and between paragraphs.
bool LineBreakIsBlank(const Walk& walk) {
  const size_t next = SkipAll(walk.text, walk.at, "\r");
  if (next == walk.text.size()) return false;
  // An empty line follows, so this is a paragraph's end. Otherwise a hyphen joins directly,
  // "well-" and "known" giving "well-known", and a blank is added only before a letter or digit.
  if (walk.text[next] == '\n') return true;
  if (walk.out.text.ends_with('-')) return false;
  const std::string_view character = CharAt(walk.text, next, walk.rules.charset);
  return Y_IsAlphabet(character.data(), KitLength(character), walk.rules.charset) ||
         Y_IsDigital(character.data(), KitLength(character), walk.rules.charset);
}

// The walk stands behind a line feed.
void CopyLineBreak(Walk& walk) {
  if (walk.rules.join_lines) {
    if (LineBreakIsBlank(walk)) AddBlank(walk.out.text);
    return;
  }
  walk.out.text += '\n';
  if (!walk.rules.keep_lines) return;
  // Further line breaks are dropped, but the next line's indentation is copied whole, where
  // CopyText would shrink it to one blank.
  const size_t line = SkipAll(walk.text, walk.at, "\r\n");
  walk.at = SkipAll(walk.text, line, " \t");
  walk.out.text += walk.text.substr(line, walk.at - line);
}

// Copies up to `end`, or until the excerpt has `most` bytes; answers whether it got to `end`.
bool CopyText(Walk& walk, size_t end, size_t most) {
  // The limit is tested before each character, so the excerpt can end a little beyond it, but
  // never inside a character.
  while (walk.at < end && walk.out.text.size() < most) {
    const std::string_view character = CharAt(walk.text, walk.at, walk.rules.charset);
    walk.at += character.size();
    if (character[0] == '\n') {
      CopyLineBreak(walk);
    } else if (IsBlank(character, walk.rules.charset)) {
      AddBlank(walk.out.text);
    } else if (character[0] != '\r') {
      walk.out.text += character;
    }
  }
  return walk.at >= end;
}

// Copies the rest with its hits, as far as there is room; answers whether all of it was copied.
bool CopyWithHits(Walk& walk, size_t most) {
  for (HitSpan span : walk.spans) {
    // Taken before the offset is rewritten, because end() is computed from the offset and would
    // then mix places in the text with places in the excerpt.
    const size_t end = span.end();
    if (!CopyText(walk, span.offset, most)) return false;
    span.offset = walk.out.text.size();
    if (!CopyText(walk, end, most)) return false;
    span.length = walk.out.text.size() - span.offset;
    // A hit that the limit interrupts has already returned above and is not recorded; one whose
    // characters all collapsed away is dropped here.
    if (span.length > 0) walk.out.spans.push_back(span);
  }
  return CopyText(walk, walk.text.size(), most);
}

void SkipTo(Walk& walk, size_t offset) {
  walk.at = offset;
  while (!walk.spans.empty() && walk.spans[0].offset < offset) walk.spans = walk.spans.subspan(1);
}

// The head is copied as it stands, without the white space before it.
void CopyHead(Walk& walk) {
  const size_t end = OemHeadSkip(walk.text, walk.rules);
  if (end == 0) return;
  // For two blanks, "Title", a line feed and the body, end is 8 and start is 2: the head takes 6
  // bytes, and a hit at 2 moves to 0.
  const size_t start = SkipLeadingSpace(walk.text, walk.rules.charset);
  walk.out.text = walk.text.substr(start, end - start);
  walk.out.head_length = end - start;
  for (HitSpan span : walk.spans) {
    if (span.end() > end) break;
    span.offset -= start;
    walk.out.spans.push_back(span);
  }
  SkipTo(walk, end);
}

// How many of the `before` bytes in front of the first hit are kept. `tail` begins with the hit.
size_t LeadBytes(const ExcerptRules& rules, size_t before, size_t hit_length, size_t tail) {
  const size_t budget = rules.budget;
  auto lead = static_cast<size_t>(rules.lead);
  if (budget == 0) return lead;
  if (before <= lead) {
    if (lead <= budget / 2) return before;
    lead = budget / 2;
  }
  // With a budget of 100, a lead of 40, 200 bytes before and a hit of 6, a tail of 500 leaves the
  // lead at 40. A tail of 30 cannot fill the budget, so 70 bytes are kept in front.
  if (before + hit_length <= budget) return before;
  if (tail + lead < budget) return budget - tail;
  return std::min(lead, budget - std::min(hit_length, budget));
}

// The walk stands at the first hit.
void ExcerptFrontCut(Walk& walk) {
  const size_t head = walk.out.head_length;
  std::string& out = walk.out.text;
  const size_t before = out.size() - head;
  const size_t lead =
      LeadBytes(walk.rules, before, walk.spans[0].length, walk.text.size() - walk.at);
  if (lead >= before) return;
  // The scan starts at the head's end, a known boundary, and rounds forward, so no more than the
  // lead is kept. A cut of under three bytes is not made, as the ellipsis would lengthen the text.
  const size_t cut = BoundaryAfter(out, head, out.size() - lead, walk.rules.charset) - head;
  if (cut >= kEllipsis.size()) out.replace(head, cut, kEllipsis);
}

void ApplyLead(Walk& walk) {
  if (walk.spans.empty() || walk.rules.lead == 0 || IsSpecialLead(walk.rules.lead)) return;
  // A negative lead starts right at the first hit, with no ellipsis for what was passed over.
  if (walk.rules.lead < 0) return SkipTo(walk, walk.spans[0].offset);
  // Copied without a limit first, because the lead counts shaped bytes. No hit behind the head is
  // recorded yet, so the front cut has no offsets to correct.
  CopyText(walk, walk.spans[0].offset, SIZE_MAX);
  ExcerptFrontCut(walk);
}

}  // namespace

size_t BoundaryAfter(std::string_view text, size_t from, size_t offset, Charset charset) {
  while (from < std::min(offset, text.size())) from += CharLength(text, from, charset);
  // With two-byte characters, an offset of 3 gives 4 here and 2 in BoundaryBefore.
  return from;
}

size_t BoundaryBefore(std::string_view text, size_t from, size_t offset, Charset charset) {
  while (from < text.size()) {
    const size_t next = from + CharLength(text, from, charset);
    if (next > offset) break;
    from = next;
  }
  return from;
}

size_t OemHeadSkip(std::string_view text, const ExcerptRules& rules) {
  if (!rules.has_head) return 0;
  // A document of one line is all text, or else no budget would hold for it.
  const size_t line_end = text.find('\n', SkipLeadingSpace(text, rules.charset));
  return line_end == text.npos ? 0 : line_end + 1;
}

std::optional<Excerpt> ExcerptPlainCut(std::string_view text, std::span<const HitSpan> spans,
                                       const ExcerptRules& rules) {
  if (rules.budget == 0 || rules.budget >= text.size()) return std::nullopt;
  const size_t cut = BoundaryAfter(text, 0, rules.budget, rules.charset);
  // At a budget of 10, a text of 12 bytes is left alone, while one of 13 becomes 10 bytes and the
  // ellipsis.
  if (cut + kEllipsis.size() > text.size()) return std::nullopt;
  Excerpt excerpt{std::string(text.substr(0, cut)).append(kEllipsis)};
  std::copy_if(spans.begin(), spans.end(), std::back_inserter(excerpt.spans),
               [cut](const HitSpan& span) { return span.end() <= cut; });
  return excerpt;
}

Excerpt ExcerptShape(std::string_view text, std::span<const HitSpan> spans,
                     const ExcerptRules& rules, size_t start) {
  Walk walk{text, rules, spans};
  CopyHead(walk);
  // The default start of 0 never passes this test, and a gap shorter than the ellipsis is copied
  // instead of skipped.
  if (start >= walk.at + kEllipsis.size()) {
    walk.out.text += kEllipsis;
    walk.out.opens_with_ellipsis = true;
    SkipTo(walk, start);
  }
  ApplyLead(walk);
  // Room for an opening ellipsis is granted whether or not there is one, so the budget pays for
  // text alone.
  const size_t most =
      rules.budget == 0 ? SIZE_MAX : walk.out.head_length + kEllipsis.size() + rules.budget;
  // The closing ellipsis is left off where it would make the result longer than the original text.
  if (!CopyWithHits(walk, most) && walk.out.text.size() + kEllipsis.size() <= text.size()) {
    walk.out.text += kEllipsis;
  }
  return std::move(walk.out);
}

}  // namespace kvo
