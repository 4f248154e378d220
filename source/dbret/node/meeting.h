// Where the operands of a positional operator come together on one record.
//
// The operator's SEG, SEN, TXT and column entries first sift each operand's hits. What is left is
// walked unit by unit: a sentence under SEN, POS or SPAN, else a segment under SEG, else the text.
// Column entries cut a segment or the text further, into the hits that share an attribute word.
#pragma once

#include <span>
#include <vector>

#include "node/node.h"

namespace kvo {

// An operand on the record.
struct Party {
  uint32_t words = 1;             // what it counts for
  bool is_placeless = false;      // it has no positions, as a set of record ids has none
  std::span<const NodeHit> here;  // its hits in the current unit
  std::span<const NodeHit> rest;  // and those in the units to come
  std::vector<NodeHit> admitted;  // holds them when they had to be sifted
  std::vector<NodeHit> narrowed;  // holds `here` when that has been narrowed
};

struct PartyHit {
  NodeHit hit;
  uint32_t party = 0;
  uint32_t chain = 0;
};

// Kept from record to record for the sake of its buffers.
struct Meeting {
  std::span<Party> parties;
  Place unit_mask = 0;
  bool by_attribute = false;
  uint32_t longest_hit = 0;
  std::vector<NodeHit> taken;  // the hits that took part, in any order

  std::vector<Party> party_store;
  std::vector<PartyHit> unit_hits;
  std::vector<uint8_t> is_counted;
};

// An operator's POS, unless that is about the place of its first word.
inline Restriction DistanceOf(const QueryNode& node) {
  return node.restrictions.position_on_operand ? Restriction{} : node.restrictions.position;
}

// Whether the operands must come together at all. If not, the restrictions only sift.
bool AsksForUnit(const QueryNode& node);

// Makes a party of each of the node's operands in `numbers`, which have passed a Check for hits.
// Those whose hits are all sifted out leave `numbers` instead.
void MeetingOpen(Meeting& meeting, const QueryNode& node, std::vector<uint32_t>& numbers);
// Moves to the next unit in which parties of at least so many words have hits.
bool MeetingNextUnit(Meeting& meeting, uint32_t words);
// Take every hit in the current unit, or in the units to come.
void MeetingTakeUnit(Meeting& meeting);
void MeetingTakeRest(Meeting& meeting);
// Makes the hits taken the node's own.
void MeetingClose(Meeting& meeting, QueryNode& node, bool in_position);

// Takes the hits of the units in which parties of at least so many words stand as the node's POS
// and SPAN ask, in any order, and answers whether there is one. With `first_only` one is enough.
bool MeetingFindGatherings(Meeting& meeting, const QueryNode& node, uint32_t words,
                           bool first_only);

// When one hit counts as following another in its unit.
struct Pairing {
  Restriction distance;       // positions between them; not set: it merely must end later
  bool may_coincide = false;  // they may start together
  bool shares_attribute = false;
  uint32_t longest_hit = 0;
};

bool Follows(const NodeHit& earlier, const NodeHit& later, const Pairing& pairing);
// The first of `hits` that follows `earlier`, or null.
const NodeHit* FindFollower(const NodeHit& earlier, std::span<const NodeHit> hits,
                            const Pairing& pairing);
bool HasForerunner(const NodeHit& later, std::span<const NodeHit> hits, const Pairing& pairing);

// Whether two parties get in each other's way in the current unit: both are there, and where the
// node has a POS, at that distance in either order.
bool PartiesClash(const Meeting& meeting, const QueryNode& node, const Party& a, const Party& b);

}  // namespace kvo
