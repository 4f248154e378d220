// The limited sort: keeping the best so many of the entries that are offered.
#pragma once

#include <vector>

#include "order/sort_keys.h"

namespace kvo {

struct BestEntries {
  size_t limit = 0;              // at least 1
  std::vector<SortSlot> heap{};  // its top is the entry that sorts last
  std::vector<char> store{};     // the heap's entries, and those that it has dropped
};

// Copies the entry if it is among the best so far.
void BestEntriesOffer(BestEntries& best, const SortKeyTable& table, SortSlot slot);
// Puts `heap` in order; nothing more can be offered.
void BestEntriesEject(BestEntries& best, const SortKeyTable& table);

// Offers the batch that the reader has loaded; `place_of` gives the place of its record `at`.
template <typename PlaceOf>
void BestEntriesOfferBatch(BestEntries& best, KeyReader& reader, PlaceOf place_of) {
  const size_t count = reader.batch.ids.size();
  for (size_t at = 0; at < count; ++at) {
    if (best.heap.size() == best.limit && reader.table.prefixes_compare) {
      at = KeyReaderSkip(reader, at, best.heap.front().prefix);
      if (at == count) break;
    }
    BestEntriesOffer(best, reader.table, KeyReaderBuild(reader, at, place_of(at)));
  }
}

}  // namespace kvo
