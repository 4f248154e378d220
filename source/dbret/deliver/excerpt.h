// Shapes a column's text for delivery: cuts it to a length, or to an excerpt around its hits.
//
// The shaped text is always a new one, in which "..." stands for what was left out. No cut splits
// a character, and a hit is either whole in it or gone.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "deliver/hit_tracer.h"

namespace kvo {

inline constexpr std::string_view kEllipsis = "...";

struct ExcerptRules {
  Charset charset = kNoCharset;
  size_t budget = 0;  // bytes, not counting the head or an ellipsis at either end; 0: none
  int32_t lead = 0;   // as in tagYKS_RETResultGet
  bool join_lines = false;
  bool keep_lines = false;
  bool has_head = false;  // the first line is a title: it stays, and the rest is shaped
};

struct Excerpt {
  std::string text;
  std::vector<HitSpan> spans;
  size_t head_length = 0;
  // After the head, an ellipsis stands for the text that the excerpt leaves out before its start.
  bool opens_with_ellipsis = false;
};

inline bool IsSpecialLead(int32_t lead) {
  return lead == YKS_LEAD_BEST_WINDOW || lead == YKS_LEAD_FRAGMENTS;
}

// Whether `next` is the same word again, without a gap.
inline bool IsRepeatedBy(const HitSpan& hit, const HitSpan& next) {
  return hit.word == next.word && hit.end() == next.offset;
}

// The start of the text up to the budget, as it stands. Nothing when no ellipsis would fit after
// it.
std::optional<Excerpt> ExcerptPlainCut(std::string_view text, std::span<const HitSpan> spans,
                                       const ExcerptRules& rules);

// Rewrites blanks and line breaks, and keeps what the lead and the budget ask for. The text before
// `start`, which lies at a character and before the hits that are wanted, is left out.
Excerpt ExcerptShape(std::string_view text, std::span<const HitSpan> spans,
                     const ExcerptRules& rules, size_t start = 0);

// Where the text goes on after its head; 0 when the rules give it none.
size_t OemHeadSkip(std::string_view text, const ExcerptRules& rules);

// The excerpt of the special leads: the stretch of a traced text that shows its hits best. There is
// a sub-item for each hit after the head, and they are not chained yet.
Excerpt ExcerptWindowChoose(const HitTraceEnv& traced, const ExcerptRules& rules,
                            std::vector<ResultFetchSubItem>& sub_items);

// Brings an excerpt that is far over its budget down to it, giving up hits last.
void ExcerptFragments(Excerpt& excerpt, const ExcerptRules& rules);

// The first boundary between characters at or after `offset`, and the last at or before it. `from`
// is a boundary that is not after `offset`.
size_t BoundaryAfter(std::string_view text, size_t from, size_t offset, Charset charset);
size_t BoundaryBefore(std::string_view text, size_t from, size_t offset, Charset charset);

}  // namespace kvo
