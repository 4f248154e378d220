// Walking the words of an index.
#pragma once

#include <string_view>

#include "base/watch.h"

namespace kvo {

// Asks a watch once in so many steps of a long loop.
struct StepPoll {
  static constexpr uint32_t kStepsBetweenPolls = 1024;

  Watch& watch;
  uint32_t steps = 0;
};

inline bool MustStop(StepPoll& poll) {
  return ++poll.steps % StepPoll::kStepsBetweenPolls == 0 && MustStop(poll.watch);
}

// A walk from a word or pattern. A tagYKS_INDEXFindEx starts one over a range.
struct WordsLike {
  const char* text;
  int32_t mode = YKS_FIND_PATTERN;
};

// From `before` words ahead of the place of `text` to the end of the index.
inline WordsLike WordsFrom(const char* text, uint32_t before = 0) {
  return {text, -1 - static_cast<int32_t>(before)};
}

inline const char* FirstWord(tagYKS_INDEXDesc& index, WordsLike words, tagYKS_INDEXInfo& info) {
  return YKF_FindDBIndexFirst(&index, words.text, words.mode, &info);
}
inline const char* FirstWord(tagYKS_INDEXDesc& index, const tagYKS_INDEXFindEx& range,
                             tagYKS_INDEXInfo& info) {
  return YKF_FindDBIndexFirstEx(&index, &range, &info);
}

enum class WalkStep { kGoOn, kDone, kFailed };

inline WalkStep GoOnIf(bool succeeded) { return succeeded ? WalkStep::kGoOn : WalkStep::kFailed; }

// Calls `visit(word, info)` for each word. A walk that the kernel cannot go on with has failed, as
// has one that the watch stops.
template <typename Words, typename Visit>
bool WalkIndex(tagYKS_INDEXDesc& index, const Words& words, StepPoll& poll, Visit&& visit) {
  tagYKS_INDEXInfo info{};
  for (const char* word = FirstWord(index, words, info); word != nullptr && !MustStop(poll);
       word = YKF_FindDBIndexNext(&index, &info)) {
    const WalkStep step = *word == '\0' ? WalkStep::kDone : visit(word, info);
    if (step != WalkStep::kGoOn) return step == WalkStep::kDone;
  }
  return false;
}

// The byte that ends a marked form of an index word; 0 for a plain word.
inline char FormMarkOf(std::string_view word) {
  return word.ends_with('\x01') || word.ends_with('\x02') ? word.back() : '\0';
}

}  // namespace kvo
