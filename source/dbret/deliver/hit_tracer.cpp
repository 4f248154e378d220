#include "deliver/hit_tracer.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "history/range_read.h"

namespace kvo {
namespace {

constexpr size_t kLongestTracedWord = 255;
constexpr std::string_view kLineEnds = "\r\n";

// Widens `previous` to take in `next`, if the two overlap or touch.
bool HitSpanMerge(tagYKU_HitPoint& previous, const tagYKU_HitPoint& next) {
  auto& a = previous.stored;
  const auto& b = next.stored;
  if (a.unit != b.unit || a.word != b.word) return false;
  const int start = std::min(a.offset, b.offset);
  const int length = std::max(a.offset + a.length, b.offset + b.length) - start;
  if (length > a.length + b.length || length > UINT16_MAX) return false;
  a.offset = static_cast<uint16_t>(start);
  a.length = static_cast<uint16_t>(length);
  return true;
}

std::vector<tagYKU_HitPoint> MergedHits(std::span<const tagYKU_HitPoint> hits) {
  std::vector<tagYKU_HitPoint> merged;
  for (const tagYKU_HitPoint& hit : hits) {
    if (hit.stored.length == 0) continue;
    if (merged.empty() || !HitSpanMerge(merged.back(), hit)) merged.push_back(hit);
  }
  return merged;
}

tagYKU_HitPoint TrailerOf(const HitTraceEnv& env) {
  uint16_t flags = 0;
  if (env.parse.trace_flag_a != 0) flags |= kTrailerFlagA;
  if (env.parse.trace_sign > 0) flags |= kTrailerSignPositive;
  if (env.parse.trace_sign < 0) flags |= kTrailerSignNegative;
  if (env.has_sentences) flags |= kTrailerWordsLowered;
  if (env.parse.trace_flag_b != 0) flags |= kTrailerFlagB;
  return {.trailer = {kTrailerMark, static_cast<uint16_t>(env.parse.trace_format), flags}};
}

struct Tracer {
  HitTraceEnv& env;
  tagYKS_LEXTRACE request;
  std::unordered_map<std::string, uint32_t> word_places = {};
};

// The first of each run of white space stands for the run.
std::string WordText(std::string_view covered) {
  std::string text(covered.substr(0, kLongestTracedWord));
  const auto both_space = [](char a, char b) { return IsAsciiSpace(a) && IsAsciiSpace(b); };
  text.erase(std::unique(text.begin(), text.end(), both_space), text.end());
  return text;
}

uint32_t HitWordCopyAdd(Tracer& tracer, std::string_view covered) {
  std::vector<TracedWord>& words = tracer.env.words;
  const auto [known, is_new] =
      tracer.word_places.try_emplace(WordText(covered), static_cast<uint32_t>(words.size()));
  if (is_new) {
    const tagYKS_LEXENV lexer{.parse = tracer.env.parse};
    const uint32_t tokens = YKF_LexicalTokenSize(&lexer, covered.data(), covered.size());
    const bool is_plausible = tokens != 0 && tokens + 1 < known->first.size();
    words.push_back({known->first, is_plausible ? tokens : 1});
  }
  return known->second;
}

void AddSpan(Tracer& tracer, size_t offset, size_t length) {
  HitTraceEnv& env = tracer.env;
  HitSpan span{
      .offset = offset, .length = length, .sentence_offset = tracer.request.sentence_offset};
  if (!env.spans.empty() && offset >= env.spans.back().offset && offset < env.spans.back().end()) {
    env.spans.back().length =
        std::max(env.spans.back().end(), span.end()) - env.spans.back().offset;
    return;
  }
  if (env.keeps_words) span.word = HitWordCopyAdd(tracer, env.text.substr(offset, length));
  env.spans.push_back(span);
}

// A line end is never a trail byte.
void HitLineSplit(Tracer& tracer, size_t offset, size_t length) {
  const std::string_view text = tracer.env.text.substr(0, offset + length);
  while (offset < text.size()) {
    const size_t end = std::min(text.find_first_of(kLineEnds, offset), text.size());
    if (!TrimSpace(text.substr(offset, end - offset)).empty())
      AddSpan(tracer, offset, end - offset);
    offset = text.find_first_not_of(kLineEnds, end);
  }
}

// The segment and sentence of a hit; one of a whole value's positions has neither.
std::pair<uint32_t, uint32_t> UnitsOf(const tagYKU_HitPoint& point) {
  const auto& hit = point.stored;
  if (hit.unit == kWholeValueUnit) return {0, 0};
  return {hit.unit, hit.word};
}

uint32_t TraceScope(const HitTraceEnv& env) {
  bool segments_differ = false;
  bool sentences_differ = env.sentences_are_known;
  for (const tagYKU_HitPoint& point : env.hits) {
    segments_differ |= UnitsOf(point).first != UnitsOf(env.hits[0]).first;
    sentences_differ |= UnitsOf(point).second != UnitsOf(env.hits[0]).second;
  }
  if (segments_differ) return sentences_differ ? YKS_SCOPE_BOTH : YKS_SCOPE_SEGMENTS;
  return sentences_differ ? YKS_SCOPE_SENTENCES : YKS_SCOPE_SAME;
}

void TraceHits(Tracer& tracer, std::span<const tagYKU_HitPoint> hits, bool splits_lines) {
  tagYKS_LEXTRACE& request = tracer.request;
  for (const tagYKU_HitPoint& point : hits) {
    const auto& hit = point.stored;
    const bool is_whole_value = hit.unit == kWholeValueUnit;
    std::tie(request.segment, request.sentence) = UnitsOf(point);
    request.position = (is_whole_value ? uint32_t{hit.word} << 16 : 0) | hit.offset;
    request.length = hit.length;
    if (!YKF_LexicalPointTrace(&request)) continue;
    (splits_lines ? HitLineSplit : AddSpan)(tracer, request.byte_offset, request.byte_length);
  }
}

// How many of the hits, from the first, are traced one by one.
size_t HitsApart(const HitTraceEnv& env) {
  if (env.shape == SpanShape::kApart) return env.hits.size();
  if (env.shape != SpanShape::kHeadApart) return 0;
  const auto in_head = [&](const auto& hit) { return hit.stored.unit == env.hits[0].stored.unit; };
  return static_cast<size_t>(std::find_if_not(env.hits.begin(), env.hits.end(), in_head) -
                             env.hits.begin());
}

// Columns are bytes, of which carriage returns are not counted.
struct LinePlace {
  size_t offset = 0;
  size_t line = 0;
  size_t column = 0;
};

void MoveTo(LinePlace& place, std::string_view text, size_t offset) {
  if (offset < place.offset) place = {};
  for (; place.offset < offset; ++place.offset) {
    if (text[place.offset] == '\n') {
      ++place.line;
      place.column = 0;
    } else if (text[place.offset] != '\r') {
      ++place.column;
    }
  }
}

}  // namespace

std::vector<tagYKU_HitPoint> HitTraceSpans(const HitTraceEnv& env) {
  std::vector<tagYKU_HitPoint> points = MergedHits(env.hits);
  if (!points.empty() && env.parse.trace_format != 0) points.push_back(TrailerOf(env));
  return points;
}

void HitTraceRun(HitTraceEnv& env) {
  env.spans.clear();
  env.words.clear();
  Tracer tracer{env,
                {.text = env.text.data(),
                 .text_length = static_cast<uint32_t>(env.text.size()),
                 .charset = env.parse.charset,
                 .format = env.parse.trace_format,
                 .flag_a = env.parse.trace_flag_a,
                 .flag_b = env.parse.trace_flag_b,
                 .sign = env.parse.trace_sign,
                 .scope = TraceScope(env)}};
  const std::span<const tagYKU_HitPoint> hits = env.hits;
  const size_t apart = HitsApart(env);
  TraceHits(tracer, hits.first(apart), true);
  TraceHits(tracer, MergedHits(hits.subspan(apart)), env.shape == SpanShape::kMergedInLine);
}

std::vector<tagYKU_HitPoint> HitPointConvert(std::span<const HitSpan> spans, std::string_view text,
                                             uint32_t trace) {
  std::vector<tagYKU_HitPoint> points;
  LinePlace last;
  for (const HitSpan& span : spans) {
    if (trace == YKS_TRACE_BYTES) {
      if (span.length > UINT16_MAX) continue;
      points.push_back(
          {.bytes = {static_cast<uint32_t>(span.offset), static_cast<uint16_t>(span.length), 0}});
      continue;
    }
    MoveTo(last, text, span.offset);
    const LinePlace first = last;
    MoveTo(last, text, span.end() - 1);
    if (std::max({first.column, last.line, last.column}) > UINT16_MAX) continue;
    points.push_back(
        {.lines = {static_cast<uint16_t>(first.line), static_cast<uint16_t>(first.column),
                   static_cast<uint16_t>(last.line), static_cast<uint16_t>(last.column)}});
  }
  return points;
}

}  // namespace kvo
