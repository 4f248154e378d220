// PRE, ADJ and EQU: the records in which one hit of each operand follows that of the one before.
#include "node/and_node.h"
#include "node/node_types.h"
#include "node/restrictions.h"

namespace kvo {
namespace {

// Leaves a party with those of its hits in the unit that pass a test.
template <typename Test>
bool Narrow(Party& party, Test&& passes) {
  // `here` may be a view of `narrowed`, which then has room and is written no faster than read.
  if (party.narrowed.size() < party.here.size()) party.narrowed.resize(party.here.size());
  size_t count = 0;
  for (const NodeHit& hit : party.here) {
    if (passes(hit)) party.narrowed[count++] = hit;
  }
  party.here = std::span(party.narrowed).first(count);
  return count != 0;
}

// Takes the hits that a row of earlier operands leads up to. With a distance, a row of the later
// ones must also go on from them.
bool TakeRows(Meeting& meeting, const Pairing& pairing) {
  const std::span<Party> parties = meeting.parties;
  for (size_t k = 1; k < parties.size(); ++k) {
    const auto is_reached = [&](const NodeHit& hit) {
      return HasForerunner(hit, parties[k - 1].here, pairing);
    };
    if (!Narrow(parties[k], is_reached)) return false;
  }
  for (size_t k = parties.size() - 1; k > 0 && pairing.distance.is_set; --k) {
    Narrow(parties[k - 1],
           [&](const NodeHit& hit) { return FindFollower(hit, parties[k].here, pairing); });
  }
  MeetingTakeUnit(meeting);
  return true;
}

// The first of the last operand's hits behind `previous` that gives the row the asked span. That is
// counted from start to start, and a word that has swallowed a wildcard starts one position early.
const NodeHit* FindRowEnd(const QueryNode& node, const Party& party, const NodeHit& first,
                          const NodeHit& previous) {
  const EvaluationPart& last = node.children.back()->eval;
  const uint32_t plain_length = last.type == QueryNodeType::kOr ? last.unit_length : 0;
  const NodeHit* const end = party.here.data() + party.here.size();
  for (const NodeHit* hit = FindFollower(previous, party.here, {}); hit != nullptr && hit != end;
       ++hit) {
    const int64_t span = static_cast<int64_t>(PlaceOf(*hit) - PlaceOf(first));
    const bool starts_early = plain_length != 0 && hit->length != plain_length;
    if (Admits(node.restrictions.span, span + starts_early)) return hit;
    if (span > node.restrictions.span.value) break;
  }
  return nullptr;
}

// Takes one row from each hit of the first operand that starts one of the asked span.
bool TakeSpannedRows(Meeting& meeting, const QueryNode& node) {
  const std::span<Party> parties = meeting.parties;
  const size_t before_unit = meeting.taken.size();
  for (const NodeHit& first : parties.front().here) {
    const size_t before_row = meeting.taken.size();
    const NodeHit* hit = &first;
    for (size_t k = 1; k < parties.size() && hit != nullptr; ++k) {
      meeting.taken.push_back(*hit);
      hit = k + 1 < parties.size() ? FindFollower(*hit, parties[k].here, {})
                                   : FindRowEnd(node, parties[k], first, *hit);
    }
    if (hit != nullptr) {
      meeting.taken.push_back(*hit);
    } else {
      meeting.taken.resize(before_row);
    }
  }
  return meeting.taken.size() > before_unit;
}

// Whether one hit of each operand follows that of the one before in the unit. The parties are left
// as they were.
bool HasRow(Meeting& meeting, const Pairing& pairing) {
  if (meeting.parties.front().here.empty()) return false;
  const NodeHit* hit = meeting.parties.front().here.data();
  for (const Party& party : meeting.parties.subspan(1)) {
    hit = FindFollower(*hit, party.here, pairing);
    if (hit == nullptr) return false;
  }
  return true;
}

// Without a distance or a span, a unit of the text in which the operands stand in order has all
// their hits in it to show. Over the whole text, only those from the first row on.
bool TakeUnit(Meeting& meeting, const QueryNode& node) {
  const Restrictions& asked = node.restrictions;
  const auto is_in_place = [&](const NodeHit& hit) { return Admits(asked.position, hit.position); };
  if (asked.position_on_operand && !Narrow(meeting.parties.front(), is_in_place)) return false;
  if (asked.span.is_set) return TakeSpannedRows(meeting, node);
  const Pairing pairing{.distance = DistanceOf(node), .longest_hit = meeting.longest_hit};
  const bool is_unit = meeting.unit_mask != 0 || meeting.by_attribute;
  if (!is_unit || pairing.distance.is_set) return TakeRows(meeting, pairing);
  if (!HasRow(meeting, pairing)) return false;
  MeetingTakeUnit(meeting);
  return true;
}

}  // namespace

bool PosAndNodeInit(QueryNode& node) {
  if (!AndNodeInit(node, QueryNodeType::kPosAnd)) return false;
  if (!IsSettled(node) && node.children.size() > 1 &&
      node.eval.index_mode == IndexMode::kPositional) {
    node.eval.is_positional = node.eval.needs_check = true;
  }
  return true;
}

bool PosAndNodeCheck(QueryNode& node, bool want_hits, bool in_position) {
  if (!node.eval.is_positional || node.children.size() == 1) {
    return AndNodeCheck(node, want_hits, in_position);
  }
  if (!AndOperandsConfirm(node, want_hits, in_position)) return false;
  OperatorState& state = node.state.As<OperatorState>();
  const bool first_only = OnePlaceSuffices(node, want_hits, in_position);
  bool found = false;
  while (!(found && first_only) &&
         MeetingNextUnit(state.meeting, static_cast<uint32_t>(node.children.size()))) {
    found |= TakeUnit(state.meeting, node);
  }
  return found && OperatorAccept(node, state, state.present, want_hits, in_position);
}

}  // namespace kvo
