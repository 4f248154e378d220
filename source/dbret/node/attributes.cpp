/*
 * Turns a node's column entries into tests on the attribute of a posting, and applies them.
 * NodeLimitBuild looks each entry up in the index and leaves the finished restriction in the node;
 * NodeAttributesAccept then judges an attribute at the node's current record. A node without a
 * restriction accepts every attribute. Where the index keeps postings for attributes, a test has a
 * limit node of its own, which is moved to the current record to see whether the attribute is
 * carried there.
 */
#include "node/attributes.h"

#include <algorithm>
#include <memory>

#include "base/relation.h"
#include "compile/prepare.h"
#include "node/node_types.h"
#include "node/restrictions.h"
#include "node/term_node.h"

namespace kvo {

// One column entry, as the index understands it.
struct AttributeTest {
  bool is_negated = false;
  Relation relation = Relation::kNone;
  tagYKS_INDEXLimit limit{};
  std::unique_ptr<QueryNode> carriers;  // a limit node, where attributes have postings of their own
};

struct AttrRestriction {
  uint8_t limit_kind = YKS_LIMIT_NONE;
  bool is_negated = false;  // as a whole
  std::vector<AttributeTest> tests;
};

namespace {

// A flag takes no relation, and only a value has an order.
bool RelationFits(Relation relation, const tagYKS_INDEXLimit& limit) {
  if (limit.is_flag) return relation == Relation::kNone;
  return limit.has_value || relation == Relation::kEqual || relation == Relation::kNotEqual;
}

bool AddTest(const QueryNode& node, AttrRestriction& restriction, const LexColumnEntry& entry,
             const tagYKS_INDEXLimit& limit) {
  // Two entries may name the same limit only if their relations complement each other; otherwise
  // the later one is reported as conflicting.
  for (const AttributeTest& earlier : restriction.tests) {
    if (earlier.limit.first == limit.first && earlier.limit.second == limit.second &&
        !RelationsComplement(earlier.relation, entry.relation)) {
      return NodeLimitError(entry, ErrorCode::kConflictingEntries);
    }
  }
  AttributeTest& test = restriction.tests.emplace_back();
  test.is_negated = entry.is_negated;
  test.relation = entry.relation;
  test.limit = limit;
  if (restriction.limit_kind != YKS_LIMIT_OBJECTS) return true;

  test.carriers = std::make_unique<QueryNode>();
  // The limit node works within the same request and column as the node it restricts.
  test.carriers->eval.root = node.eval.root;
  test.carriers->eval.column = node.eval.column;
  return LimitNodeInit(*test.carriers, limit.first, limit.second);
}

bool Carries(const AttributeTest& test, uint8_t limit_kind, RecordId record, uint32_t attribute) {
  const tagYKS_INDEXLimit& limit = test.limit;
  if (test.carriers) {
    bool ok = true;
    return NodeSeek(*test.carriers, record, ok) == record &&
           TermAttribsFetch(*test.carriers, attribute, test.relation, limit.bits);
  }
  // All bits of the flag must be set: bits 0x06 accept 0x07 but not 0x03.
  if (limit_kind == YKS_LIMIT_BITS && limit.is_flag) return (attribute & limit.bits) == limit.bits;
  // The masked bits must match before the values are compared. With mask 0xF000, value 0x3005 and
  // kNotEqual, 0x3009 passes, but 0x4009 does not, although it differs too.
  return (attribute & limit.mask) == (limit.value & limit.mask) &&
         Holds(attribute, test.relation, limit.value);
}

// Where attributes have postings, entries that are all negated exclude only what carries them all.
void NegateAsWhole(AttrRestriction& restriction) {
  // Turns "not a and not b" into "not (a and b)": a posting that carries only a is accepted, one
  // that carries both is refused.
  for (AttributeTest& test : restriction.tests) test.is_negated = false;
  restriction.is_negated = true;
}

}  // namespace

bool NodeLimitError(const LexColumnEntry& entry, ErrorCode code) {
  return Fail(code, entry.second_name.empty() ? entry.name : entry.name + '$' + entry.second_name);
}

bool NodeLimitBuild(QueryNode& node) {
  const std::vector<LexColumnEntry>& entries = node.restrictions.entries;
  if (entries.empty() || node.eval.attributes) return true;
  tagYKS_INDEXDesc* index = NodeIndexOpen(node);
  if (index == nullptr) return false;
  NodeNormaliseTexts(node);

  auto restriction = std::make_shared<AttrRestriction>();
  restriction->limit_kind = index->limit_kind;
  for (const LexColumnEntry& entry : entries) {
    tagYKS_INDEXLimit limit{};
    const bool is_known = YKF_FindDBIndexLimit(index, entry.name.c_str(), entry.second_name.c_str(),
                                               entry.value.text.c_str(), &limit) > 0;
    if (!is_known) {
      // These two errors end the build; any other just means that the entry is unknown, and is
      // cleared so that it does not linger.
      if (Y_GetLastError() == Y_ERROR_MEMORY || Y_GetLastError() == YKE_DAMAGED) return false;
      Y_ClearError();
    }
    if (is_known && RelationFits(entry.relation, limit)) {
      if (!AddTest(node, *restriction, entry, limit)) return false;
    } else if (!entry.is_negated) {
      node.eval.is_empty = true;
    }
  }
  if (index->limit_kind == YKS_LIMIT_OBJECTS &&
      std::all_of(entries.begin(), entries.end(), [](const auto& e) { return e.is_negated; })) {
    NegateAsWhole(*restriction);
  }
  // A restriction without tests must not be kept: all_of holds for an empty list, so one negated
  // as a whole would refuse every posting.
  if (!node.eval.is_empty && !restriction->tests.empty()) {
    node.eval.attributes = std::move(restriction);
  }
  return true;
}

bool NodeAttributesAccept(const QueryNode& node, uint32_t attribute) {
  const AttrRestriction* restriction = node.eval.attributes.get();
  if (restriction == nullptr) return true;
  const auto passes = [&](const AttributeTest& test) {
    return Carries(test, restriction->limit_kind, node.eval.current, attribute) != test.is_negated;
  };
  const bool all_pass = std::all_of(restriction->tests.begin(), restriction->tests.end(), passes);
  // Carries does not pass on a failed seek, and a negated test would take its "no" for a pass, so
  // an error at the root refuses the posting whatever the tests say.
  return all_pass != restriction->is_negated && !node.eval.root->error;
}

}  // namespace kvo
