// Finds where words stand at fixed distances from each other, as those of a phrase do.
#pragma once

#include <span>
#include <vector>

#include "compile/hits.h"

namespace kvo {

struct SequenceWord {
  std::span<const NodeHit> hits;  // those not yet passed; the search uses them up
  uint32_t offset = 0;            // in the phrase
};

// Calls `found(hit)` for each occurrence, in the order of the text, until it answers false. The
// words come in the order of the phrase. The hit is the first word's, as long as the whole.
template <typename Found>
void FindSequence(std::span<SequenceWord> words, Found&& found) {
  const SequenceWord& first = words.front();
  const SequenceWord& last = words.back();
  const NodeHit* previous = nullptr;
  for (const NodeHit& start : first.hits) {
    const Place origin = PlaceOf(start) - first.offset;
    bool is_whole = true;
    for (SequenceWord& word : words.subspan(1)) {
      const Place wanted = origin + word.offset;
      while (!word.hits.empty() && PlaceOf(word.hits.front()) < wanted) {
        word.hits = word.hits.subspan(1);
      }
      if (word.hits.empty()) return;
      is_whole = PlaceOf(word.hits.front()) == wanted;
      if (!is_whole) break;
    }
    // Alternatives of one word may start together.
    if (!is_whole || (previous != nullptr && PlaceOf(*previous) == PlaceOf(start))) continue;
    previous = &start;
    NodeHit occurrence = start;
    if (words.size() > 1) occurrence.length = last.offset - first.offset + last.hits.front().length;
    if (!found(occurrence)) return;
  }
}

}  // namespace kvo
