/*
 * Measures how close together the words of a query stand in a column, and takes single-unit hits
 * that stand alone out of the counts or the hits. Hits are cut into clusters wherever the distance
 * to the next one is too large; each cluster is weighed, and the heaviest is kept in
 * `ranker.proximity`. The steps share `ranker.tallies`, indexed by row, as scratch space, and each
 * clears what it has used there for the next. Neighbouring hits are compared one pair at a time,
 * so the hits must be in order of place.
 */
#include "rank/clusters.h"

#include <algorithm>
#include <utility>

namespace kvo {
namespace {

constexpr uint32_t kClusterReach = 30;  // positions between two hits of one cluster
constexpr uint16_t kLeadingSentences = 2;

bool Touches(const NodeHit& earlier, const NodeHit& later) {
  return PlaceOf(later) <= EndOf(earlier);
}

bool IsLeading(const NodeHit& hit) { return hit.segment == 0 && hit.sentence < kLeadingSentences; }

bool ContinuesCluster(const NodeHit& previous, const NodeHit& hit) {
  // The reach grows with the length of the later hit: after a hit at place 100, one of length 2
  // still belongs to the cluster at 132 but starts a new one at 133.
  return PlaceOf(hit) <= PlaceOf(previous) + hit.length + kClusterReach;
}

// Whether hits of `words` different words follow each other without a gap.
bool HasCompleteRun(std::span<const NodeHit> cluster, size_t words) {
  size_t run = 1;
  for (size_t i = 1; i < cluster.size() && run < words; ++i) {
    const bool goes_on =
        cluster[i].row != cluster[i - 1].row && Touches(cluster[i - 1], cluster[i]);
    run = goes_on ? run + 1 : 1;
  }
  return run >= words;
}

// The length of a word in a cluster: that of its first hit on the record.
uint32_t WordLength(const Ranker& ranker, uint32_t row, const RowTally& tally) {
  const NodeHitList& list = ranker.root.rows[row].hits;
  // The list may still hold the hits of another record; then the length comes from the word's
  // first hit in the cluster.
  return list.record == ranker.record && !list.hits.empty() ? list.hits.front().length
                                                            : tally.length;
}

struct ClusterWeight {
  uint32_t words = 0;
  uint32_t weight = 0;
  uint32_t repeats = 0;
};

// Where words count, a word of two positions or more weighs its length and a shorter one 1 if it
// recurs, and the repeats are the fewest recurrences of the words that recur (none: 0). Elsewhere
// every word weighs its length, and the repeats are the fewest hits of a word.
ClusterWeight Weigh(Ranker& ranker, std::span<const NodeHit> cluster, bool is_scored) {
  constexpr uint32_t kLongWord = 2;
  ranker.tallied_rows.clear();
  for (const NodeHit& hit : cluster) {
    RowTally& tally = ranker.tallies[hit.row];
    if (tally.hits++ == 0) {
      tally.length = hit.length;
      ranker.tallied_rows.push_back(hit.row);
    }
  }
  ClusterWeight found{.words = static_cast<uint32_t>(ranker.tallied_rows.size())};
  uint32_t fewest = UINT32_MAX;
  for (const uint32_t row : ranker.tallied_rows) {
    // Takes the tally and clears it in one step, so that the next cluster starts from zero without
    // a pass over rows that it never touched.
    const RowTally tally = std::exchange(ranker.tallies[row], {});
    const uint32_t length = WordLength(ranker, row, tally);
    if (!is_scored) {
      found.weight += length;
      fewest = std::min(fewest, tally.hits);
      continue;
    }
    // Take words of length 3 with one hit, length 1 with three hits and length 1 with one hit.
    // Scored, they weigh 3 + 1 + 0 = 4 with 2 repeats; otherwise they weigh 3 + 1 + 1 = 5 with 1
    // repeat.
    const bool recurs = tally.hits > 1;
    found.weight += length >= kLongWord ? length : static_cast<uint32_t>(recurs);
    if (recurs) fewest = std::min(fewest, tally.hits - 1);
  }
  found.repeats = fewest == UINT32_MAX ? 0 : fewest;
  return found;
}

// A cluster heavier than the best becomes the best; one as heavy adds its repeats, and its span
// where it is shorter.
void CloseCluster(Ranker& ranker, std::span<const NodeHit> cluster, size_t words, bool is_scored) {
  Proximity& best = ranker.proximity;
  const ClusterWeight found = Weigh(ranker, cluster, is_scored);
  if (found.words < 2 || found.weight < best.weight) return;

  const Place extent = EndOf(cluster.back()) - PlaceOf(cluster.front());
  // A complete run counts as no distance at all. Otherwise the span reaches from the start of the
  // first hit to the end of the last, capped at kNoSpan.
  const uint32_t span =
      HasCompleteRun(cluster, words) ? 0 : static_cast<uint32_t>(std::min<Place>(extent, kNoSpan));
  const bool is_leading = IsLeading(cluster.front());
  uint32_t& kept_span = is_leading ? best.leading_span : best.span;
  if (found.weight > best.weight) {
    best.weight = found.weight;
    best.repeats = found.repeats;
    best.is_leading = is_leading;
    kept_span = span;
  } else {
    // If the best has 1 repeat and a span of 9, an equally heavy cluster of the same kind with 2
    // repeats and a span of 5 leaves 3 repeats and a span of 5.
    kept_span = std::min(kept_span, span);
    best.repeats += found.repeats;
  }
}

bool IsLoneUnit(const Ranker& ranker, const NodeHit& hit) {
  return hit.length == 1 && IsSingleUnit(ranker.root.rows[hit.row]);
}

}  // namespace

void DocHitsCluster(Ranker& ranker, const ColumnMatch& column, bool is_scored) {
  const std::span<const NodeHit> hits = column.hits;
  size_t start = 0;
  // Runs one step past the last hit to close the final cluster; without hits it does not run at
  // all. Hits of length 1 at the places 0, 10 and 100 give two clusters, since 100 lies beyond 10
  // + 1 + 30.
  for (size_t end = 1; end <= hits.size(); ++end) {
    if (end < hits.size() && ContinuesCluster(hits[end - 1], hits[end])) continue;
    CloseCluster(ranker, hits.subspan(start, end - start), column.words.size(), is_scored);
    start = end;
  }
}

void DocHitsLoneLeaf(Ranker& ranker, const ColumnMatch& column) {
  const std::span<const NodeHit> hits = column.hits;
  if (hits.empty()) return;
  Proximity& best = ranker.proximity;
  // With a single word there is nothing to compare: its hits replace the best outright, and the
  // spans are 0 as for a complete run.
  best.weight = hits.front().length;
  best.repeats = static_cast<uint32_t>(hits.size());
  best.is_leading = IsLeading(hits.front());
  best.leading_span = best.span = 0;
}

void DiscountIsolatedUnits(Ranker& ranker, ColumnMatch& column, bool is_scored) {
  const std::span<const NodeHit> hits = column.hits;
  const auto joins = [&](size_t later) {
    return later > 0 && later < hits.size() && hits[later - 1].row != hits[later].row &&
           Touches(hits[later - 1], hits[later]);
  };
  for (size_t i = 0; i < hits.size(); ++i) {
    // `joins(i)` looks at the hit before and `joins(i + 1)` at the one after; at either end of the
    // hits there is no neighbour to join.
    if (IsLoneUnit(ranker, hits[i]) && !joins(i) && !joins(i + 1)) {
      ++ranker.tallies[hits[i].row].isolated;
    }
  }
  for (MatchedWord& word : column.words) {
    // The tally is cleared even where the count is left alone, or it would carry over to the next
    // column. The count stops at 0 instead of wrapping around.
    const uint32_t isolated = std::exchange(ranker.tallies[word.row_number].isolated, 0);
    if (is_scored || word.group != nullptr) word.count -= std::min(isolated, word.count);
  }
}

void DropStrayUnits(Ranker& ranker, ColumnMatch& column) {
  const std::span<const NodeHit> hits = column.hits;
  bool any_adjacent = false;
  for (size_t i = 1; i < hits.size(); ++i) {
    const NodeHit& earlier = hits[i - 1];
    const NodeHit& later = hits[i];
    if (earlier.row == later.row || !Touches(earlier, later)) continue;
    for (const NodeHit* hit : {&earlier, &later}) {
      if (IsLoneUnit(ranker, *hit)) any_adjacent = ranker.tallies[hit->row].is_adjacent = true;
    }
  }
  // No flag has been set in this case, so there is nothing to clear.
  if (!any_adjacent) return;

  // The hits may be a view of another list, which must not be changed, so they are copied unless
  // they already lie in `merged`.
  if (hits.data() != column.merged.data()) column.merged.assign(hits.begin(), hits.end());
  std::vector<NodeHit>& kept = column.merged;
  size_t count = 0;
  bool touches_previous = false;
  for (size_t i = 0; i < kept.size(); ++i) {
    const bool touches_next = i + 1 < kept.size() && Touches(kept[i], kept[i + 1]);
    // A unit that adjoins another word somewhere loses its hits that touch nothing: with A at 5
    // beside B at 6, a lone A at 50 goes. A unit that never adjoins one keeps all its hits.
    if (touches_previous || touches_next || !ranker.tallies[kept[i].row].is_adjacent) {
      kept[count++] = kept[i];
    }
    // Carried over because the previous hit's slot may have been overwritten by the compaction.
    touches_previous = touches_next;
  }
  kept.resize(count);
  column.hits = kept;
  for (const MatchedWord& word : column.words) ranker.tallies[word.row_number] = {};
}

}  // namespace kvo
