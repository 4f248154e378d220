// Chooses the stretch of a text that shows the most of its hits.
#include <algorithm>
#include <tuple>

#include "deliver/excerpt.h"

namespace kvo {
namespace {

// The most that an excerpt shows of the sentence before its first hit.
constexpr size_t kLeadIn = 18;

// Hits from `first` up to `end`, by their places in a list.
struct Window {
  size_t first = 0;
  size_t end = 0;
};

// The hits of a window that slides along them.
struct WordTally {
  std::vector<uint32_t> occurrences;  // of each traced word
  size_t distinct = 0;
};

// Both answer whether the word was the first, or the last, of its kind.
bool Enter(WordTally& tally, uint32_t word) {
  const bool is_first = tally.occurrences[word]++ == 0;
  tally.distinct += is_first;
  return is_first;
}

bool Leave(WordTally& tally, uint32_t word) {
  const bool was_last = --tally.occurrences[word] == 0;
  tally.distinct -= was_last;
  return was_last;
}

// Marks the start of each run of hits that has no gap and holds all the words.
void MarkCompleteRuns(std::span<const HitSpan> hits, size_t word_count,
                      std::span<ResultFetchSubItem> items) {
  if (word_count < 2) return;
  WordTally tally{std::vector<uint32_t>(word_count)};
  for (size_t first = 0, end = 0; first < hits.size(); ++first) {
    while (end < hits.size() && tally.distinct < word_count &&
           (end == first || hits[end].offset == hits[end - 1].end())) {
      Enter(tally, hits[end++].word);
    }
    items[first].is_complete_run = tally.distinct == word_count;
    Leave(tally, hits[first].word);
  }
}

// Gives each item the counts of the window that it opens.
void CountWindows(std::span<const HitSpan> hits, std::span<const TracedWord> words, size_t budget,
                  std::span<ResultFetchSubItem> items) {
  WordTally tally{std::vector<uint32_t>(words.size())};
  uint32_t runs = 0;
  uint32_t weight = 0;
  size_t bytes = 0;
  for (size_t first = 0, end = 0; first < hits.size(); ++first) {
    const HitSpan& opener = hits[first];
    for (; end < hits.size() && (end == first || hits[end].end() - opener.offset <= budget);
         ++end) {
      runs += items[end].is_complete_run;
      if (Enter(tally, hits[end].word)) weight += words[hits[end].word].weight;
      bytes += hits[end].length;
    }
    ResultFetchSubItem& item = items[first];
    item.word = opener.word;
    item.offset = static_cast<uint32_t>(opener.offset);
    item.sentence_offset = static_cast<uint32_t>(opener.sentence_offset);
    item.complete_runs = static_cast<uint16_t>(std::min<uint32_t>(runs, UINT16_MAX));
    item.weight = weight;
    item.hits = static_cast<uint32_t>(end - first);
    item.word_bytes = static_cast<uint32_t>(bytes);
    item.span = static_cast<uint32_t>(hits[end - 1].end() - opener.offset);

    runs -= item.is_complete_run;
    if (Leave(tally, opener.word)) weight -= words[opener.word].weight;
    bytes -= opener.length;
  }
}

// Of equal windows, the earliest.
Window BestWindow(std::span<const ResultFetchSubItem> items) {
  const auto is_worse = [](const ResultFetchSubItem& a, const ResultFetchSubItem& b) {
    return std::tie(a.complete_runs, a.weight, a.hits, a.word_bytes, b.span) <
           std::tie(b.complete_runs, b.weight, b.hits, b.word_bytes, a.span);
  };
  const auto best = std::max_element(items.begin(), items.end(), is_worse);
  const auto first = static_cast<size_t>(best - items.begin());
  return {first, first + best->hits};
}

// Takes in the nearest occurrence of each word that the window lacks, the cheaper side first.
void WidenToAllWords(Window& window, std::span<const HitSpan> hits, size_t word_count) {
  std::vector<bool> is_shown(word_count);
  for (size_t i = window.first; i < window.end; ++i) is_shown[hits[i].word] = true;
  // The hits between these two are all of words that are shown.
  for (size_t left = window.first, right = window.end;;) {
    while (left > 0 && is_shown[hits[left - 1].word]) --left;
    while (right < hits.size() && is_shown[hits[right].word]) ++right;
    const size_t left_cost =
        left > 0 ? hits[window.first].offset - hits[left - 1].offset : SIZE_MAX;
    const size_t right_cost =
        right < hits.size() ? hits[right].end() - hits[window.end - 1].end() : SIZE_MAX;
    if (left_cost == SIZE_MAX && right_cost == SIZE_MAX) return;
    if (left_cost <= right_cost) {
      window.first = left - 1;
      is_shown[hits[window.first].word] = true;
    } else {
      window.end = right + 1;
      is_shown[hits[right].word] = true;
    }
  }
}

void DrawInRepeats(Window& window, std::span<const HitSpan> hits) {
  while (window.first > 0 && IsRepeatedBy(hits[window.first - 1], hits[window.first]))
    --window.first;
  while (window.end < hits.size() && IsRepeatedBy(hits[window.end - 1], hits[window.end]))
    ++window.end;
}

// A bracket, or a mark that has no ASCII form, such as a Chinese title's.
bool IsOpeningMark(std::string_view character, Charset charset) {
  const int mark = Y_IsPunct(character.data(), KitLength(character), charset);
  return mark == '<' || mark == '(' || mark == '[' || mark == '{' || mark < 0;
}

// The start of the first hit's sentence, with the marks that open it, but at most kLeadIn before.
size_t LeadPoint(std::string_view text, size_t body, const HitSpan& first, Charset charset) {
  const size_t earliest = std::max(first.offset - std::min(first.offset, kLeadIn), body);
  size_t start = BoundaryAfter(text, body, earliest, charset);
  for (size_t at = start; at < first.sentence_offset;) {
    const std::string_view character = CharAt(text, at, charset);
    at += character.size();
    if (!IsOpeningMark(character, charset)) start = at;
  }
  return start;
}

}  // namespace

Excerpt ExcerptWindowChoose(const HitTraceEnv& traced, const ExcerptRules& rules,
                            std::vector<ResultFetchSubItem>& sub_items) {
  const size_t body = OemHeadSkip(traced.text, rules);
  std::span<const HitSpan> hits = traced.spans;
  while (!hits.empty() && hits[0].offset < body) hits = hits.subspan(1);
  sub_items.assign(hits.size(), {});
  if (hits.empty()) return ExcerptShape(traced.text, traced.spans, rules);

  MarkCompleteRuns(hits, traced.words.size(), sub_items);
  CountWindows(hits, traced.words, rules.budget, sub_items);
  Window window = BestWindow(sub_items);
  if (rules.lead == YKS_LEAD_FRAGMENTS) {
    WidenToAllWords(window, hits, traced.words.size());
    DrawInRepeats(window, hits);
  }

  const size_t start = LeadPoint(traced.text, body, hits[window.first], rules.charset);
  ExcerptRules whole_window = rules;
  whole_window.budget = std::max(rules.budget, hits[window.end - 1].end() - start);
  Excerpt excerpt = ExcerptShape(traced.text, traced.spans, whole_window, start);
  ExcerptFragments(excerpt, rules);
  return excerpt;
}

}  // namespace kvo
