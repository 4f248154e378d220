// The one rule by which the hits of several nodes become one list.
#pragma once

#include <algorithm>
#include <vector>

#include "compile/root_context.h"

namespace kvo {

// What becomes of a hit that lies inside another.
enum class Overlaps : uint8_t {
  kAbsorb,  // it goes: the list tells which text matched
  kKeep,    // it stays, since a parent may yet find its partner beside the shorter one
};

// Adds a hit that does not start before the list's last, and answers whether the list grew. When
// absorbing, hits that start together leave the first with the greater length, and one that starts
// later and ends no later is counted as `absorbed` in its row, if that row has hits. Equal hits are
// always one.
inline bool HitAppend(RootQueryContext& root, std::vector<NodeHit>& merged, const NodeHit& hit,
                      Overlaps overlaps = Overlaps::kAbsorb) {
  if (!merged.empty()) {
    NodeHit& last = merged.back();
    const bool starts_with_last = PlaceOf(hit) == PlaceOf(last);
    if (overlaps == Overlaps::kKeep) {
      if (starts_with_last && hit.length == last.length) return false;
    } else if (starts_with_last) {
      last.length = std::max(last.length, hit.length);
      return false;
    } else if (NodeHitList& producer = root.rows[hit.row].hits;
               EndOf(hit) <= EndOf(last) && !producer.hits.empty()) {
      // A row that keeps no hits of its own has none to give up, so the hit stays.
      ++producer.absorbed;
      return false;
    }
  }
  merged.push_back(hit);
  return true;
}

// Replaces `merged` by the hits of the lists in the root's workspace, which is then empty.
inline void HitsMerge(RootQueryContext& root, std::vector<NodeHit>& merged,
                      Overlaps overlaps = Overlaps::kAbsorb) {
  merged.clear();
  HitHeapDrain(root.workspace,
               [&](const NodeHit& hit, NodeHitList&) { HitAppend(root, merged, hit, overlaps); });
}

}  // namespace kvo
