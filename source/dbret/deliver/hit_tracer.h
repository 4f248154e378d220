// Turns the hits of one column into what the host shows: stored points, or places in the text.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "kvosearch.h"

namespace kvo {

// A list of stored points may end with a trailer that begins with this.
inline constexpr uint32_t kTrailerMark = 0xFFFFFFFF;

enum TrailerFlag : uint16_t {
  kTrailerFlagA = 1,
  kTrailerSignPositive = 2,
  kTrailerSignNegative = 4,
  kTrailerWordsLowered = 8,
  kTrailerFlagB = 16,
};

// The bytes of a text that a hit covers.
struct HitSpan {
  size_t offset = 0;
  size_t length = 0;
  // Known for the special excerpts only.
  uint32_t word = 0;           // its place among the traced words
  size_t sentence_offset = 0;  // where its sentence starts

  size_t end() const { return offset + length; }
};

// One of the different texts that a column's hits cover.
struct TracedWord {
  std::string text;
  uint32_t weight = 0;  // the positions that it takes
};

// What becomes of hits that stand side by side, and of one that runs over the end of a line.
enum class SpanShape {
  kMerged,        // they are one span
  kMergedInLine,  // they are one span for each line
  kHeadApart,     // as kApart in the first segment that has hits, as kMerged after it
  kApart,         // each hit is a span for each line
};

// Whether the points of a trace mode are places in the text.
inline bool IsTextTrace(uint32_t trace) {
  return trace == YKS_TRACE_LINES || trace == YKS_TRACE_BYTES;
}

// Only a point of lines can say that it runs over several.
inline SpanShape OrdinarySpanShape(uint32_t trace) {
  return trace == YKS_TRACE_BYTES ? SpanShape::kMergedInLine : SpanShape::kMerged;
}

struct HitTraceEnv {
  tagYKS_WordParseEnv parse{};  // of the database
  // In the `stored` form and in text order, with sentences that count from 0.
  std::vector<tagYKU_HitPoint> hits;
  bool has_sentences = false;  // the index keeps them
  // The hits' sentences are those of the text even when they are all the same, as the trailer of
  // retraced points may say.
  bool sentences_are_known = false;
  std::string_view text;
  SpanShape shape = SpanShape::kMerged;
  bool keeps_words = false;

  // What HitTraceRun finds. Hits in text order give spans that ascend and do not overlap.
  std::vector<HitSpan> spans;
  std::vector<TracedWord> words;
};

// The hits as points of YKS_TRACE_STORED: merged, and followed by the database's trailer.
std::vector<tagYKU_HitPoint> HitTraceSpans(const HitTraceEnv& env);

// Finds the hits in the text. One that has no place there is left out.
void HitTraceRun(HitTraceEnv& env);

// Spans of `text` as points of YKS_TRACE_LINES or YKS_TRACE_BYTES, without those that don't fit.
std::vector<tagYKU_HitPoint> HitPointConvert(std::span<const HitSpan> spans, std::string_view text,
                                             uint32_t trace);

}  // namespace kvo
