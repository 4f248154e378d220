// What a node's modifiers come to on the index of its column.
#pragma once

#include "compile/unit_kinds.h"
#include "node/node.h"

namespace kvo {

inline bool Admits(const Restriction& restriction, int64_t value) {
  return !restriction.is_set || Holds<int64_t>(value, restriction.relation, restriction.value);
}

// Whether an operator's SEG asks more than that each operand lies in some segment that it admits.
// TXT does not, and SEG=n admits only one.
inline bool AsksForOneSegment(const Restrictions& asked) {
  return asked.segment.is_set && !asked.skips_title && asked.segment.relation != Relation::kEqual;
}

// Whether a hit on the node's current record passes the node's column entries, if it has any. An
// error is recorded in the root and refuses the hit.
bool NodeAttributesAccept(const QueryNode& node, uint32_t attribute);

// Whether such a hit lies where the node's SEG, SEN, TXT and column entries allow.
inline bool NodeAdmitsHit(const QueryNode& node, const NodeHit& hit) {
  const Restrictions& asked = node.restrictions;
  return !(asked.skips_title && hit.segment == 0) && Admits(asked.segment, hit.segment) &&
         Admits(asked.sentence, hit.sentence) &&
         (!node.eval.attributes || NodeAttributesAccept(node, hit.attribute));
}

// Lets an operand that is still to be prepared test its parent's SEG and SEN itself, where that
// cannot change what the parent matches. Answers whether it now tests them both.
bool NodePosRestrictMerge(QueryNode& operand, const QueryNode& parent);
// Once all its operands do, the parent only has to ask for a common unit, if that.
void NodePosRestrictRelease(QueryNode& parent);

// Narrows the bounds of `target` to those of `source`, and with `recurse` those of its subtree.
// Outside its bounds a node may then miss records, since they no longer matter.
void NodeDocBoundsMerge(const QueryNode& source, QueryNode& target, bool recurse = false);

}  // namespace kvo
