// Finds stored points in a text that the host holds, without their result.
#include <algorithm>

#include "deliver/deliver.h"
#include "deliver/hit_tracer.h"

namespace kvo {
namespace {

// Older trailers hold no flags, or this one value for flag A.
constexpr uint16_t kFirstFormatWithFlags = 3;
constexpr uint16_t kOldFlagA = 0xFFFF;

void ReadTrailer(const tagYKU_HitPoint& point, HitTraceEnv& env) {
  tagYKS_WordParseEnv& parse = env.parse;
  const uint16_t flags = point.trailer.flags;
  parse.trace_format = point.trailer.format;
  parse.trace_flag_a = flags == kOldFlagA;
  if (parse.trace_format < kFirstFormatWithFlags) return;
  parse.trace_flag_a = (flags & kTrailerFlagA) != 0;
  parse.trace_flag_b = (flags & kTrailerFlagB) != 0;
  parse.trace_sign = flags & kTrailerSignPositive ? 1 : flags & kTrailerSignNegative ? -1 : 0;
  env.sentences_are_known = (flags & kTrailerWordsLowered) != 0;
}

int32_t HitRetrace(const tagYKS_RETRetrace& request, std::span<tagYKU_HitPoint> points) {
  HitTraceEnv env{.parse = {.charset = request.charset},
                  .hits = {points.begin(), points.end()},
                  .text = {request.text, static_cast<size_t>(request.length)},
                  .shape = OrdinarySpanShape(request.trace)};
  if (env.hits.back().trailer.mark == kTrailerMark) {
    ReadTrailer(env.hits.back(), env);
    env.hits.pop_back();
  }
  HitTraceRun(env);
  if (env.spans.size() > points.size()) {
    // The host has no room for a point on each line, but it has for one on each hit.
    env.shape = SpanShape::kMerged;
    HitTraceRun(env);
  }
  const std::vector<tagYKU_HitPoint> found = HitPointConvert(env.spans, env.text, request.trace);
  // Merged spans are never more than the hits, but the host's array is not to be trusted on that.
  const size_t written = std::min(found.size(), points.size());
  std::copy_n(found.begin(), written, points.begin());
  return static_cast<int32_t>(written);
}

}  // namespace

int32_t HitRetraceRun(const tagYKS_RETRetrace* request, tagYKU_HitPoint* points) {
  if (request == nullptr || request->point_count < 1) return 0;
  if (request->trace == YKS_TRACE_STORED) return request->point_count;
  if (!IsTextTrace(request->trace) || points == nullptr || request->text == nullptr ||
      request->length < 1) {
    return 0;
  }
  return HitRetrace(*request, {points, static_cast<size_t>(request->point_count)});
}

}  // namespace kvo
