/*
 * Walks the hits of several operands on one record side by side, unit by unit, and collects those
 * that take part in a match. MeetingOpen sets up a party for each operand and clears what the last
 * record left. MeetingNextUnit then moves hits from `rest` to `here`, the caller takes what it
 * wants, and MeetingClose sorts the taken hits into the node's own list. The walk relies on each
 * party's hits being ordered by unit. The pairing functions below compare single hits by distance
 * and rely on order by place.
 */
#include "node/meeting.h"

#include <algorithm>
#include <tuple>

#include "node/hit_merge.h"
#include "node/operands.h"
#include "node/restrictions.h"

namespace kvo {
namespace {

// A place holds the segment in its top 16 bits and the sentence in the next 16, so masking it
// gives a number that is equal within a unit and rises with the text.
constexpr Place kSegmentBits = Place{0xFFFF} << 48;
constexpr Place kSentenceBits = Place{0xFFFF} << 32;

bool AsksForSentence(const QueryNode& node) {
  const Restrictions& asked = node.restrictions;
  // A distance or a span implies a common sentence even when SEN is not given.
  return asked.sentence.is_set || asked.span.is_set || DistanceOf(node).is_set;
}

void ChooseUnit(Meeting& meeting, const QueryNode& node) {
  const uint8_t kind = node.eval.unit_kind;
  const bool by_sentence =
      AsksForSentence(node) && (KindHasSentences(kind) || KindHasSegments(kind));
  meeting.unit_mask = by_sentence                            ? kSegmentBits | kSentenceBits
                      : AsksForOneSegment(node.restrictions) ? kSegmentBits
                                                             : 0;
  meeting.by_attribute = node.eval.attributes && !by_sentence;
}

uint64_t UnitOf(const Meeting& meeting, const NodeHit& hit) {
  // Attributes are used only when the mask keeps at most the segment bits, so the attribute falls
  // into bits that the mask has cleared. Segment 2 with attribute 9 gives 0x0002000000000009.
  return (PlaceOf(hit) & meeting.unit_mask) | (meeting.by_attribute ? hit.attribute : 0);
}

bool SiftsHits(const QueryNode& node) {
  const Restrictions& asked = node.restrictions;
  return node.eval.attributes || asked.segment.relation != Relation::kNone ||
         asked.sentence.relation != Relation::kNone;
}

void Sift(const Meeting& meeting, const QueryNode& node, Party& party) {
  party.admitted.clear();
  for (const NodeHit& hit : party.rest) {
    if (NodeAdmitsHit(node, hit)) party.admitted.push_back(hit);
  }
  // Place order is unit order as long as units are cut from places alone. With attributes it is
  // not, and MeetingNextUnit would meet the same unit several times.
  if (meeting.by_attribute) {
    std::sort(party.admitted.begin(), party.admitted.end(), [&](const auto& a, const auto& b) {
      return std::pair(UnitOf(meeting, a), PlaceOf(a)) < std::pair(UnitOf(meeting, b), PlaceOf(b));
    });
  }
  party.rest = party.admitted;
}

// Whether a hit so many positions behind the end of another, and every later one, is too far.
bool IsOutOfReach(const Restriction& distance, int64_t gap) {
  // A gap beyond the value may still be admitted, as under a lower limit, and then the search has
  // to go on. With an upper limit of 3, a gap of 4 ends it.
  return distance.is_set && gap > distance.value && !Admits(distance, gap);
}

// The unsigned difference wraps when the later hit starts before the end; the cast turns it into a
// negative gap, such as -2 for a start at 8 and an end at 10.
int64_t Gap(Place end, const NodeHit& later) { return static_cast<int64_t>(PlaceOf(later) - end); }

}  // namespace

bool AsksForUnit(const QueryNode& node) {
  return node.eval.is_positional &&
         (AsksForSentence(node) || AsksForOneSegment(node.restrictions) || node.eval.attributes);
}

void MeetingOpen(Meeting& meeting, const QueryNode& node, std::vector<uint32_t>& numbers) {
  ChooseUnit(meeting, node);
  meeting.taken.clear();
  meeting.longest_hit = 0;
  // The store only grows, which keeps the buffers of its parties for later records. `parties` is
  // set at the end because growing may move the store.
  if (meeting.party_store.size() < numbers.size()) meeting.party_store.resize(numbers.size());
  const bool sifts = SiftsHits(node);
  size_t count = 0;
  for (const uint32_t number : numbers) {
    Party& party = meeting.party_store[count];
    const NodeHitList* list = OperandHits(node, *node.children[number]);
    party.is_placeless = list == nullptr;
    party.here = party.rest = {};
    if (list != nullptr) {
      // This is a view of the operand's own hits, so the operand must not rebuild them while the
      // meeting is in use.
      party.rest = list->hits;
      if (sifts) Sift(meeting, node, party);
      // `count` stays put, so the next operand overwrites this slot. A placeless party is kept
      // although it has no hits.
      if (party.rest.empty()) continue;
    }
    for (const NodeHit& hit : party.rest) {
      meeting.longest_hit = std::max(meeting.longest_hit, hit.length);
    }
    numbers[count++] = number;
  }
  numbers.resize(count);
  meeting.parties = std::span(meeting.party_store).first(count);
}

// `words` must be at least 1, since 0 would be met even by exhausted parties. Take three parties
// of one word with hits in sentences 2 and 5, in 5, and in 3: asked for 2 words, it passes over 2
// and 3 and stops at 5.
bool MeetingNextUnit(Meeting& meeting, uint32_t words) {
  for (;;) {
    uint64_t unit = UINT64_MAX;
    uint32_t words_left = 0;
    for (const Party& party : meeting.parties) {
      if (party.rest.empty()) continue;
      unit = std::min(unit, UnitOf(meeting, party.rest.front()));
      words_left += party.words;
    }
    // Later units can only draw on parties that still have hits, so too few words now means too
    // few from here on.
    if (words_left < words) return false;

    uint32_t words_here = 0;
    for (Party& party : meeting.parties) {
      size_t count = 0;
      while (count < party.rest.size() && UnitOf(meeting, party.rest[count]) == unit) ++count;
      party.here = party.rest.first(count);
      party.rest = party.rest.subspan(count);
      if (count != 0) words_here += party.words;
    }
    if (words_here >= words) return true;
  }
}

void MeetingTakeUnit(Meeting& meeting) {
  for (const Party& party : meeting.parties) {
    meeting.taken.insert(meeting.taken.end(), party.here.begin(), party.here.end());
  }
}

void MeetingTakeRest(Meeting& meeting) {
  for (const Party& party : meeting.parties) {
    meeting.taken.insert(meeting.taken.end(), party.rest.begin(), party.rest.end());
  }
}

void MeetingClose(Meeting& meeting, QueryNode& node, bool in_position) {
  std::sort(meeting.taken.begin(), meeting.taken.end(), [](const NodeHit& a, const NodeHit& b) {
    return std::tuple(PlaceOf(a), a.length, a.row) < std::tuple(PlaceOf(b), b.length, b.row);
  });
  std::vector<NodeHit>& hits = NodeHitsRenew(node);
  for (const NodeHit& hit : meeting.taken) {
    HitAppend(*node.eval.root, hits, hit, OverlapsFor(in_position));
  }
}

bool Follows(const NodeHit& earlier, const NodeHit& later, const Pairing& pairing) {
  // Unless the two may start together, the later one must start at least one position further on.
  if (PlaceOf(later) < PlaceOf(earlier) + !pairing.may_coincide) return false;
  if (pairing.shares_attribute && earlier.attribute != later.attribute) return false;
  return pairing.distance.is_set ? Admits(pairing.distance, Gap(EndOf(earlier), later))
                                 : EndOf(later) > EndOf(earlier);
}

const NodeHit* FindFollower(const NodeHit& earlier, std::span<const NodeHit> hits,
                            const Pairing& pairing) {
  // Hits that start before `earlier` cannot follow it. From there on the gap only grows, so the
  // first hit out of reach ends the search.
  auto at = std::partition_point(hits.begin(), hits.end(), [&](const NodeHit& hit) {
    return PlaceOf(hit) < PlaceOf(earlier);
  });
  for (; at != hits.end() && !IsOutOfReach(pairing.distance, Gap(EndOf(earlier), *at)); ++at) {
    if (Follows(earlier, *at, pairing)) return &*at;
  }
  return nullptr;
}

bool HasForerunner(const NodeHit& later, std::span<const NodeHit> hits, const Pairing& pairing) {
  auto at = std::partition_point(
      hits.begin(), hits.end(), [&](const NodeHit& hit) { return PlaceOf(hit) <= PlaceOf(later); });
  while (at != hits.begin()) {
    --at;
    if (Follows(*at, later, pairing)) return true;
    // Going back, starts descend but ends need not, as lengths differ. So the test assumes the
    // longest hit: with an upper limit of 3, a longest hit of 4 and `later` at 20, a hit at 12
    // could end at 16 at most. The gap of 4 rules out everything before it too.
    if (IsOutOfReach(pairing.distance, Gap(PlaceOf(*at) + pairing.longest_hit, later))) break;
  }
  return false;
}

bool PartiesClash(const Meeting& meeting, const QueryNode& node, const Party& a, const Party& b) {
  // A placeless party has no hits in any unit, so it never clashes.
  if (a.here.empty() || b.here.empty()) return false;
  const Pairing pairing{.distance = DistanceOf(node),
                        .may_coincide = true,
                        .shares_attribute = node.eval.type == QueryNodeType::kNot,
                        .longest_hit = meeting.longest_hit};
  return !pairing.distance.is_set ||
         std::any_of(a.here.begin(), a.here.end(), [&](const NodeHit& hit) {
           return FindFollower(hit, b.here, pairing) || HasForerunner(hit, b.here, pairing);
         });
}

}  // namespace kvo
