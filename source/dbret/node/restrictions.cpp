/*
 * Fits the restrictions asked of a node to the units that its index counts, and moves them from
 * operators to operands. NodePosUnitCheck drops, replaces or refuses what the index cannot answer,
 * then settles whether the node needs positions. NodePosRestrictMerge hands a parent's segment and
 * sentence numbers to one operand and tells whether it now carries them. NodePosRestrictRelease
 * then takes them off the parent, which is right only once every operand has them.
 * NodeDocBoundsMerge does the like for record bounds.
 */
#include "node/restrictions.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "compile/prepare.h"
#include "node/attributes.h"
#include "node/node_inits.h"

namespace kvo {
namespace {

using Type = QueryNodeType;

// A bare restriction: the operands must share the unit, whatever its number.
constexpr Restriction kSameUnit{.is_set = true};

bool IsLenient(const QueryNode& node) {
  return HasSwitch(node.eval.root->search, YKS_SWITCH_LENIENT);
}

bool HasRelation(const Restriction& restriction) {
  return restriction.is_set && restriction.relation != Relation::kNone;
}

// Whether a bare SEG or SEN means something to the node: that its operands share the unit.
bool RelatesOperands(const QueryNode& node) {
  const Type type = node.eval.type;
  return type == Type::kAnd || type == Type::kPosAnd || type == Type::kNot || type == Type::kXor ||
         type == Type::kLike || type == Type::kInclude;
}

bool FitEntries(QueryNode& node) {
  if (node.restrictions.entries.empty()) return true;
  if (KindHasAttributes(node.eval.unit_kind)) return NodeLimitBuild(node);
  if (!IsLenient(node)) {
    return NodeLimitError(node.restrictions.entries.front(), ErrorCode::kNoAttributes);
  }
  // A lenient request finds nothing here; ignoring the entries would find too much.
  node.eval.is_empty = true;
  return true;
}

bool FitWithoutPositions(QueryNode& node) {
  Restrictions& asked = node.restrictions;
  const std::pair<Restriction*, const char*> restrictions[] = {{&asked.segment, "SEG"},
                                                               {&asked.sentence, "SEN"},
                                                               {&asked.position, "POS"},
                                                               {&asked.span, "SPAN"}};
  // The pointers lead into the node's own restrictions, so the reset clears them there. In a
  // strict request, the first one that is set ends the loop with an error that names it.
  for (const auto& [restriction, name] : restrictions) {
    if (restriction->is_set && !IsLenient(node)) return Fail(ErrorCode::kNoPositionUnit, name);
    *restriction = {};
  }
  asked.skips_title = false;
  return true;
}

// Where the index does not count a unit, the whole text is the unit numbered 0.
bool DropUnit(const QueryNode& node, Restriction& restriction, const char* name) {
  // A restriction to unit 0 holds for the whole text and can go. One to unit 3 could never be met,
  // so it is an error unless the request is lenient.
  if (!Admits(restriction, 0) && !IsLenient(node)) return Fail(ErrorCode::kNoPositionUnit, name);
  restriction = {};
  return true;
}

bool FitUnits(QueryNode& node) {
  Restrictions& asked = node.restrictions;
  const uint8_t kind = node.eval.unit_kind;
  if (!KindHasSegments(kind)) {
    if (!DropUnit(node, asked.segment, "SEG")) return false;
    asked.skips_title = false;
  }
  // Only a sentence restriction that is set may turn into one on the segment; otherwise the node
  // would be given a restriction that nobody asked for.
  if (!KindHasSentences(kind) && asked.sentence.is_set) {
    if (!DropUnit(node, asked.sentence, "SEN")) return false;
    // The segment is then the smallest unit to be shared.
    if (KindHasSegments(kind) && !asked.segment.is_set) asked.segment = kSameUnit;
  }
  return true;
}

bool AsksForPositions(const QueryNode& node) {
  const Restrictions& asked = node.restrictions;
  // A bare unit on a plain term asks for nothing, so it does not by itself call for positions.
  const bool shares_unit = RelatesOperands(node) && (asked.segment.is_set || asked.sentence.is_set);
  return shares_unit || HasRelation(asked.segment) || HasRelation(asked.sentence) ||
         asked.position.is_set || asked.span.is_set || asked.frequency.is_set ||
         node.eval.attributes != nullptr;
}

// The unit numbers from `low` to `high`.
struct UnitRange {
  // Signed and wider than a unit number, so that one below 0 and one above UINT32_MAX do not wrap.
  int64_t low = 0;
  int64_t high = UINT32_MAX;

  bool operator==(const UnitRange&) const = default;
};

// The smallest range around what a restriction admits.
UnitRange RangeOf(const Restriction& restriction) {
  const int64_t value = restriction.value;
  UnitRange range;
  // The neighbours of the value show on which side the restriction is closed. For ">= 5", 4 is
  // refused and 5 admitted, which gives 5 and up; for "< 5", 6 and 5 are refused, which gives 0 to
  // 4. "!= 5" admits both neighbours and keeps the full range.
  if (!Admits(restriction, value - 1)) range.low = value + !Admits(restriction, value);
  if (!Admits(restriction, value + 1)) range.high = value - !Admits(restriction, value);
  return range;
}

// The one restriction that admits just what both do, if there is one.
std::optional<Restriction> Intersection(const Restriction& a, const Restriction& b) {
  // ">= 3" with "<= 3" becomes "= 3", and ">= 3" with ">= 5" becomes ">= 5". ">= 3" with "<= 7"
  // has no single relation to express it and gives no value.
  if (!HasRelation(a) || a == b) return b;
  UnitRange both{std::max(RangeOf(a).low, RangeOf(b).low),
                 std::min(RangeOf(a).high, RangeOf(b).high)};
  // No unit number is less than 0, so this admits nothing.
  if (both.low > both.high) return Restriction{true, Relation::kLess, 0};
  for (const Restriction& side : {a, b}) {
    const bool has_hole = side.relation == Relation::kNotEqual;
    // A "!=" matters only if its value lies in the common range: "!= 2" with ">= 5" is still just
    // ">= 5".
    if (has_hole && side.value >= both.low && side.value <= both.high) return std::nullopt;
  }
  if (both.low == both.high) {
    return Restriction{true, Relation::kEqual, static_cast<uint32_t>(both.low)};
  }
  for (const Restriction& side : {a, b}) {
    if (side.relation != Relation::kNotEqual && RangeOf(side) == both) return side;
  }
  return std::nullopt;
}

// Whether a restriction on the operand would only sift its hits. It would change the meaning of an
// operator, a function or a count of hits, and a node that is prepared takes none.
bool OnlySiftsHits(const QueryNode& operand) {
  if (operand.state || operand.restrictions.frequency.is_set) return false;
  if (operand.eval.type != Type::kNone) {
    return operand.eval.type == Type::kTerm || operand.eval.type == Type::kPhrase;
  }
  const ParsedPart& parsed = operand.parsed;
  return parsed.op == OperatorCode::kTerm && parsed.function == FunctionCode::kNone &&
         parsed.result_reference == kNoResult;
}

// True means that the operand now asks for all that the parent's relation does, or that the parent
// has none to hand down. On false, `own` is unchanged.
bool PushDown(QueryNode& operand, Restriction& own, const Restriction& parents) {
  if (!HasRelation(parents) || own == parents) return true;
  const std::optional<Restriction> both =
      OnlySiftsHits(operand) ? Intersection(own, parents) : std::nullopt;
  if (both) own = *both;
  return both.has_value();
}

}  // namespace

bool NodePosUnitCheck(QueryNode& node, uint8_t unit_kind) {
  node.eval.unit_kind = unit_kind;
  node.eval.is_positional = false;
  if (!FitEntries(node)) return false;
  if (node.eval.is_empty) return true;
  if (!KindHasPositions(unit_kind)) return FitWithoutPositions(node);
  if (!FitUnits(node)) return false;
  node.eval.is_positional = AsksForPositions(node);
  return true;
}

bool NodePosRestrictMerge(QueryNode& operand, const QueryNode& parent) {
  // Unit numbers of one column say nothing about the text of another.
  if (operand.eval.column != parent.eval.column) return false;
  // Both units are tried before the answer is formed, so an operand may come out with one of them
  // although the result is false.
  const bool has_segment =
      PushDown(operand, operand.restrictions.segment, parent.restrictions.segment);
  const bool has_sentence =
      PushDown(operand, operand.restrictions.sentence, parent.restrictions.sentence);
  return has_segment && has_sentence;
}

void NodePosRestrictRelease(QueryNode& parent) {
  Restrictions& asked = parent.restrictions;
  // The numbers are now the operands' concern, but sharing the unit is not. Under "SEN >= 3", one
  // operand could match in sentence 4 and the other in 9, so a bare restriction has to stay
  // behind.
  if (asked.segment.is_set) asked.segment = AsksForOneSegment(asked) ? kSameUnit : Restriction{};
  if (asked.sentence.is_set) asked.sentence = kSameUnit;
  asked.skips_title = false;
}

void NodeDocBoundsMerge(const QueryNode& source, QueryNode& target, bool recurse) {
  RecordBounds& bounds = target.eval.bounds;
  // Bounds only ever get narrower: 100 to 500 merged with 300 to 900 leaves 300 to 500. Ranges
  // that do not meet leave `low` above `high`.
  bounds.high = std::min(bounds.high, source.eval.bounds.high);
  bounds.low = std::max(bounds.low, source.eval.bounds.low);
  if (!recurse) return;
  for (QueryNode* child : target.children) NodeDocBoundsMerge(source, *child, true);
  // A kComp node has an operand in `right`, which the loop over the children is not relied on to
  // reach.
  if (target.eval.type == Type::kComp) NodeDocBoundsMerge(source, *target.right, true);
}

}  // namespace kvo
