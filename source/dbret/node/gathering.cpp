// Operands that stand together in any order, as AND and LIKE ask.
#include <algorithm>
#include <tuple>

#include "node/meeting.h"
#include "node/restrictions.h"

namespace kvo {
namespace {

// Ordering operands at distances without an upper limit is a search that can take exponential time.
// A unit that has not been decided after so many steps passes.
constexpr uint32_t kChainSearchSteps = 1 << 14;

bool HasUpperLimit(const Restriction& restriction) {
  return !Admits(restriction, int64_t{restriction.value} + 1);
}

// Counts the words of the parties that it is shown, each once.
struct Tally {
  explicit Tally(Meeting& counted) : meeting(counted) {
    meeting.is_counted.assign(meeting.parties.size(), false);
  }

  bool Add(uint32_t party) {
    if (meeting.is_counted[party]) return false;
    meeting.is_counted[party] = true;
    words += meeting.parties[party].words;
    ++parties;
    return true;
  }

  void Remove(uint32_t party) {
    meeting.is_counted[party] = false;
    words -= meeting.parties[party].words;
    --parties;
  }

  Meeting& meeting;
  uint32_t words = 0;
  uint32_t parties = 0;
};

void SortUnitHits(Meeting& meeting) {
  std::sort(meeting.unit_hits.begin(), meeting.unit_hits.end(), [](const auto& a, const auto& b) {
    return std::tuple(a.chain, PlaceOf(a.hit), a.hit.length, a.party) <
           std::tuple(b.chain, PlaceOf(b.hit), b.hit.length, b.party);
  });
}

void ListUnitHits(Meeting& meeting) {
  meeting.unit_hits.clear();
  for (uint32_t party = 0; party < meeting.parties.size(); ++party) {
    for (const NodeHit& hit : meeting.parties[party].here)
      meeting.unit_hits.push_back({hit, party});
  }
  SortUnitHits(meeting);
}

// Whether enough words lie in a stretch of the asked length, from one party's hit to another's.
bool HasSpan(Meeting& meeting, const Restriction& span, uint32_t words) {
  const std::span<const PartyHit> hits = meeting.unit_hits;
  for (size_t start = 0; start < hits.size(); ++start) {
    const PartyHit& first = hits[start];
    Tally tally(meeting);
    for (const PartyHit& last : hits.subspan(start)) {
      if (HasUpperLimit(span) && PlaceOf(last.hit) - PlaceOf(first.hit) > span.value) break;
      if (last.party == first.party && &last != &first) continue;
      tally.Add(last.party);
      const Place length = std::max(EndOf(first.hit), EndOf(last.hit)) - PlaceOf(first.hit);
      if (tally.words >= words && Admits(span, static_cast<int64_t>(length))) return true;
    }
  }
  return false;
}

// Takes hits, in the order of the text, if enough words stand among them at places of their own.
bool TakeChain(Meeting& meeting, std::span<const PartyHit> chain, uint32_t words) {
  Tally tally(meeting);
  uint32_t places = 0;
  for (size_t i = 0; i < chain.size(); ++i) {
    tally.Add(chain[i].party);
    places += i == 0 || PlaceOf(chain[i].hit) != PlaceOf(chain[i - 1].hit);
  }
  if (tally.words < words || places < std::min(words, tally.parties)) return false;
  for (const PartyHit& link : chain) meeting.taken.push_back(link.hit);
  return true;
}

uint32_t ChainOf(std::span<PartyHit> hits, uint32_t at) {
  while (hits[at].chain != at) at = hits[at].chain = hits[hits[at].chain].chain;
  return at;
}

// Near hits of different parties link up into chains, each of which stands or falls as a whole.
bool TakeNearChains(Meeting& meeting, const Pairing& pairing, uint32_t words) {
  const std::span<PartyHit> hits = meeting.unit_hits;
  const Place reach = Place{pairing.distance.value} + pairing.longest_hit;
  for (uint32_t later = 0; later < hits.size(); ++later) {
    hits[later].chain = later;
    for (uint32_t earlier = later;
         earlier-- > 0 && PlaceOf(hits[later].hit) - PlaceOf(hits[earlier].hit) <= reach;) {
      if (hits[earlier].party != hits[later].party &&
          Follows(hits[earlier].hit, hits[later].hit, pairing)) {
        hits[ChainOf(hits, earlier)].chain = later;
      }
    }
  }
  for (uint32_t at = 0; at < hits.size(); ++at) hits[at].chain = ChainOf(hits, at);
  SortUnitHits(meeting);

  bool found = false;
  for (size_t start = 0, end = 0; start < hits.size(); start = end) {
    while (end < hits.size() && hits[end].chain == hits[start].chain) ++end;
    found |= TakeChain(meeting, hits.subspan(start, end - start), words);
  }
  return found;
}

// Whether a row of hits that ends with `last`, one of each party, can grow to enough words.
bool GrowRow(Tally& tally, const NodeHit* last, std::span<const PartyHit> hits,
             const Pairing& pairing, uint32_t words, uint32_t& steps) {
  if (tally.words >= words) return true;
  for (size_t at = 0; at < hits.size(); ++at) {
    if (++steps > kChainSearchSteps) return true;
    const PartyHit& next = hits[at];
    if ((last != nullptr && !Follows(*last, next.hit, pairing)) || !tally.Add(next.party)) continue;
    if (GrowRow(tally, &next.hit, hits.subspan(at + 1), pairing, words, steps)) return true;
    tally.Remove(next.party);
  }
  return false;
}

// Without an upper limit nearly everything would link up, so the words must form one row. Then
// every hit takes part that has a partner.
bool TakeFarChain(Meeting& meeting, const Pairing& pairing, uint32_t words) {
  std::erase_if(meeting.unit_hits, [&](const PartyHit& own) {
    return std::none_of(meeting.parties.begin(), meeting.parties.end(), [&](const Party& other) {
      return &other != &meeting.parties[own.party] && (FindFollower(own.hit, other.here, pairing) ||
                                                       HasForerunner(own.hit, other.here, pairing));
    });
  });
  Tally tally(meeting);
  uint32_t steps = 0;
  return GrowRow(tally, nullptr, meeting.unit_hits, pairing, words, steps) &&
         TakeChain(meeting, meeting.unit_hits, words);
}

bool TakeGathering(Meeting& meeting, const QueryNode& node, uint32_t words) {
  const Restriction& span = node.restrictions.span;
  const Pairing pairing{.distance = DistanceOf(node), .longest_hit = meeting.longest_hit};
  if (span.is_set || pairing.distance.is_set) ListUnitHits(meeting);
  if (span.is_set && !HasSpan(meeting, span, words)) return false;
  if (pairing.distance.is_set && words > 1) {
    return HasUpperLimit(pairing.distance) ? TakeNearChains(meeting, pairing, words)
                                           : TakeFarChain(meeting, pairing, words);
  }
  MeetingTakeUnit(meeting);
  return true;
}

}  // namespace

bool MeetingFindGatherings(Meeting& meeting, const QueryNode& node, uint32_t words,
                           bool first_only) {
  bool found = false;
  while (!(found && first_only) && MeetingNextUnit(meeting, words)) {
    found |= TakeGathering(meeting, node, words);
  }
  return found;
}

}  // namespace kvo
