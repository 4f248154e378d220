// Shortens an excerpt by cutting into the gaps between its hits.
#include <algorithm>
#include <list>
#include <map>
#include <queue>

#include "deliver/excerpt.h"

namespace kvo {
namespace {

constexpr size_t kSlack = 2 * kEllipsis.size();  // an ellipsis at either end is not counted
constexpr size_t kLeastCut = kEllipsis.size() + 1;
constexpr size_t kShortTail = 18;
constexpr size_t kKeptAfterHit = 12;

// A hit with the text that leads up to it. The last fragment is the tail, and has no hit.
struct Fragment {
  std::string gap;
  std::string_view hit;
  uint32_t word = 0;
};

using FragmentList = std::list<Fragment>;

struct Fragments {
  FragmentList list;
  size_t length;  // of all their text
  size_t budget;
  Charset charset;
  size_t opening;  // bytes of the ellipsis with which the first gap begins, if it does

  bool fit() const { return length <= budget + kSlack; }
  size_t excess() const { return length - budget; }
};

FragmentList Divide(const Excerpt& excerpt) {
  const std::string_view text = excerpt.text;
  FragmentList list;
  size_t done = excerpt.head_length;
  const HitSpan* previous = nullptr;
  for (const HitSpan& span : excerpt.spans) {
    if (span.offset < done) continue;
    if (previous != nullptr && IsRepeatedBy(*previous, span)) {
      list.back().hit = {list.back().hit.data(), list.back().hit.size() + span.length};
    } else {
      list.push_back({std::string(text.substr(done, span.offset - done)),
                      text.substr(span.offset, span.length), span.word});
    }
    previous = &span;
    done = span.end();
  }
  list.push_back({std::string(text.substr(done))});
  return list;
}

// The text's size when it has none.
size_t FirstPunctuation(std::string_view text, Charset charset) {
  size_t at = 0;
  while (at < text.size() && !Y_IsPunct(&text[at], KitLength(text.substr(at)), charset)) {
    at += CharLength(text, at, charset);
  }
  return at;
}

// Replaces a stretch of a gap by an ellipsis, into which one that it meets is merged.
void Elide(Fragments& fragments, std::string& gap, size_t begin, size_t end) {
  for (size_t at = gap.find(kEllipsis); at <= end;
       at = gap.find(kEllipsis, at + kEllipsis.size())) {
    if (at + kEllipsis.size() < begin) continue;
    begin = std::min(begin, at);
    end = std::max(end, at + kEllipsis.size());
  }
  gap.replace(begin, end - begin, kEllipsis);
  fragments.length = fragments.length + kEllipsis.size() - (end - begin);
}

void CutTail(Fragments& fragments) {
  std::string& tail = fragments.list.back().gap;
  const size_t hits_end = fragments.length - tail.size();
  const size_t room = hits_end <= fragments.budget ? fragments.budget - hits_end : kShortTail;
  const size_t cut = std::min(FirstPunctuation(tail, fragments.charset),
                              BoundaryBefore(tail, 0, room, fragments.charset));
  if (cut < tail.size()) Elide(fragments, tail, cut, tail.size());
}

// A gap keeps the end of the clause that the hit before it stands in.
size_t CutStart(const Fragments& fragments, const Fragment& fragment) {
  const std::string_view gap = fragment.gap;
  if (&fragment == &fragments.list.front()) return 0;
  size_t start = FirstPunctuation(gap, fragments.charset);
  start = start == gap.size()
              ? 0
              : gap.find_first_not_of('.', start + CharLength(gap, start, fragments.charset));
  return BoundaryAfter(gap, 0, std::max(start, kKeptAfterHit), fragments.charset);
}

void ExcerptFragmentCut(Fragments& fragments, std::string& gap, size_t start) {
  const size_t end = BoundaryBefore(gap, start, start + fragments.excess(), fragments.charset);
  if (end - start >= kLeastCut) Elide(fragments, gap, start, end);
}

std::vector<Fragment*> ByLargestGap(Fragments& fragments) {
  std::vector<Fragment*> order;
  for (Fragment& fragment : fragments.list) {
    if (!fragment.hit.empty()) order.push_back(&fragment);
  }
  std::stable_sort(order.begin(), order.end(), [](const Fragment* a, const Fragment* b) {
    return a->gap.size() > b->gap.size();
  });
  return order;
}

// Where the text of a gap begins. The ellipsis that opens the excerpt stands for text left out,
// and is no punctuation of the text: which hits are kept does not depend on it.
size_t OwnTextStart(const Fragments& fragments, const Fragment& fragment) {
  return &fragment == &fragments.list.front() ? fragments.opening : 0;
}

void CutUnpunctuatedGaps(Fragments& fragments) {
  for (Fragment* fragment : ByLargestGap(fragments)) {
    if (fragments.fit()) return;
    const size_t start = OwnTextStart(fragments, *fragment);
    const std::string_view own = std::string_view(fragment->gap).substr(start);
    if (FirstPunctuation(own, fragments.charset) < own.size()) continue;
    ExcerptFragmentCut(fragments, fragment->gap, start);
  }
}

void CutAllGaps(Fragments& fragments) {
  for (Fragment* fragment : ByLargestGap(fragments)) {
    if (fragments.fit()) return;
    ExcerptFragmentCut(fragments, fragment->gap, CutStart(fragments, *fragment));
  }
}

// Cuts out a hit, with as much of the text before it as has to go. Where the gap on either side has
// been cut already, that cut grows instead, so that no scraps are left between ellipses.
void DropFragment(Fragments& fragments, FragmentList::iterator fragment) {
  std::string& gap = fragment->gap;
  std::string& next_gap = std::next(fragment)->gap;
  const size_t hit_end = gap.size() + fragment->hit.size();
  const size_t needed = hit_end - std::min(hit_end, fragments.excess());
  const size_t wanted = std::max(CutStart(fragments, *fragment), needed);
  const size_t start =
      std::min(BoundaryAfter(gap, 0, wanted, fragments.charset), gap.rfind(kEllipsis));
  const size_t next_cut = next_gap.find(kEllipsis);
  const size_t end = hit_end + (next_cut == next_gap.npos ? 0 : next_cut + kEllipsis.size());
  if (end - start < kEllipsis.size()) return;
  next_gap = std::move(gap.append(fragment->hit).append(next_gap));
  Elide(fragments, next_gap, start, end);
  fragments.list.erase(fragment);
}

// The word that occurs most loses the occurrence that takes the least text with it, until each
// word has one left.
void DropRepeatedWords(Fragments& fragments) {
  using Occurrences = std::vector<FragmentList::iterator>;
  std::map<uint32_t, Occurrences> by_word;
  for (auto it = fragments.list.begin(); !it->hit.empty(); ++it) by_word[it->word].push_back(it);
  std::priority_queue<std::pair<size_t, uint32_t>> commonest;
  for (auto& [word, occurrences] : by_word) {
    std::stable_sort(occurrences.begin(), occurrences.end(), [](auto a, auto b) {
      return a->gap.size() + a->hit.size() > b->gap.size() + b->hit.size();
    });
    commonest.emplace(occurrences.size(), word);
  }
  while (!fragments.fit() && !commonest.empty() && commonest.top().first > 1) {
    const auto [count, word] = commonest.top();
    commonest.pop();
    commonest.emplace(count - 1, word);
    DropFragment(fragments, by_word[word][count - 1]);
  }
}

// Ends the text at the budget, or behind the hit that stands there.
void CutAtBudget(Fragments& fragments) {
  FragmentList& list = fragments.list;
  size_t before = 0;
  auto last = list.begin();
  for (; !last->hit.empty() && before + last->gap.size() < fragments.budget; ++last) {
    before += last->gap.size() + last->hit.size();
  }
  if (last->gap.empty() && last->hit.empty()) return;
  const size_t room = fragments.budget - std::min(before, fragments.budget);
  Elide(fragments, last->gap, BoundaryBefore(last->gap, 0, room, fragments.charset),
        last->gap.size());
  last->hit = {};
  list.erase(std::next(last), list.end());
}

Excerpt Join(const Excerpt& original, const FragmentList& list) {
  Excerpt joined{original.text.substr(0, original.head_length), {}, original.head_length,
                 original.opens_with_ellipsis};
  std::copy_if(original.spans.begin(), original.spans.end(), std::back_inserter(joined.spans),
               [&](const HitSpan& span) { return span.offset < original.head_length; });
  for (const Fragment& fragment : list) {
    joined.text += fragment.gap;
    if (fragment.hit.empty()) break;
    joined.spans.push_back({joined.text.size(), fragment.hit.size(), fragment.word});
    joined.text += fragment.hit;
  }
  return joined;
}

}  // namespace

void ExcerptFragments(Excerpt& excerpt, const ExcerptRules& rules) {
  Fragments fragments{Divide(excerpt), excerpt.text.size() - excerpt.head_length, rules.budget,
                      rules.charset, excerpt.opens_with_ellipsis ? kEllipsis.size() : 0};
  if (fragments.fit()) return;
  for (const auto step :
       {CutTail, CutUnpunctuatedGaps, DropRepeatedWords, CutAllGaps, CutAtBudget}) {
    if (!fragments.fit()) step(fragments);
  }
  excerpt = Join(excerpt, fragments.list);
}

}  // namespace kvo
