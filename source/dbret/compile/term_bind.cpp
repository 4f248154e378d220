/*
 * Converts the texts of a query node to the database's charset and search form, then tests the
 * node's restrictions against its column. Texts come first, because the attribute check looks
 * entries up by their converted values. A flag in the parsed part keeps a second call from
 * converting again, so binding and the wildcard test may come in either order. A refusal is
 * recorded through Fail and returned as false.
 */
#include "compile/term_bind.h"

#include "compile/operand_text.h"
#include "compile/unit_kinds.h"

namespace kvo {
namespace {

void NormaliseArguments(ParsedPart& parsed, Charset charset) {
  std::string& operand = parsed.operand.text;
  switch (parsed.function) {
    case FunctionCode::kBetween:
    case FunctionCode::kBeyond:
    case FunctionCode::kRange:
      parsed.argument.text = OperandTextConvert(parsed.argument.text, charset);
      operand = OperandTextConvert(operand, charset);
      break;
    case FunctionCode::kInclude:
      // The argument is not converted here; its mere presence makes the operand a list.
      operand = parsed.argument.text.empty() ? OperandTextConvert(operand, charset)
                                             : OperandListConvert(operand, charset);
      break;
    case FunctionCode::kData:
      operand = UnescapeOperand(OperandRangeConvert(operand, charset), charset);
      break;
    case FunctionCode::kSpell:
      operand = OperandSpellConvert(operand, charset);
      break;
    default:
      operand = OperandTextConvert(operand, charset);
  }
}

std::string EntryName(const LexColumnEntry& entry) {
  return entry.second_name.empty() ? entry.name : entry.name + '$' + entry.second_name;
}

// A restriction that is set but has relation kNone does not count, so it passes even on a column
// indexed whole.
bool AsksForPlace(const Restriction& restriction) {
  return restriction.is_set && restriction.relation != Relation::kNone;
}

// A value that is indexed whole has no places, no count of occurrences and no attributes.
bool RefusePositionModifiers(const Restrictions& asked) {
  if (AsksForPlace(asked.segment)) return Fail(ErrorCode::kNoPositionUnit, "SEG");
  if (AsksForPlace(asked.sentence)) return Fail(ErrorCode::kNoPositionUnit, "SEN");
  if (asked.position.is_set) return Fail(ErrorCode::kNoPositionUnit, "POS");
  if (asked.frequency.is_set) return Fail(ErrorCode::kFrequencyNeedsText, "FREC");
  return asked.entries.empty() || Fail(ErrorCode::kNoAttributes, EntryName(asked.entries.front()));
}

// A flag is there or not, and only an attribute with a value can be compared with one.
bool RelationFits(Relation relation, const tagYKS_INDEXLimit& limit) {
  // With '<', an attribute that has a value passes, while one with neither flag nor value is
  // refused; '=' suits both of these but not a flag.
  if (limit.is_flag) return relation == Relation::kNone;
  return limit.has_value || relation == Relation::kEqual || relation == Relation::kNotEqual;
}

bool CheckEntryRelations(QueryNode& node) {
  // Kind 4 goes on to the lookup; kind 3 has positions but no attributes, and returns before an
  // index is opened.
  if (node.restrictions.entries.empty() || !KindHasAttributes(node.eval.column->dict.unit_kind)) {
    return true;
  }
  tagYKS_INDEXDesc* index = NodeIndexOpen(node);
  if (index == nullptr) return false;
  for (const LexColumnEntry& entry : node.restrictions.entries) {
    tagYKS_INDEXLimit limit{};
    const auto is_known = [&] {
      // The lock ends with the lambda, so it no longer holds when Fail reports below.
      const ErrorLock lock;
      return YKF_FindDBIndexLimit(index, entry.name.c_str(), entry.second_name.c_str(),
                                  entry.value.text.c_str(), &limit) > 0;
    };
    // An entry that the index does not know is let through.
    if (is_known() && !RelationFits(entry.relation, limit)) {
      return Fail(ErrorCode::kBadEntryRelation, EntryName(entry));
    }
  }
  return true;
}

}  // namespace

void ParsedTextsNormalise(ParsedPart& parsed, Charset charset) {
  if (parsed.is_normalised) return;
  parsed.is_normalised = true;
  if (parsed.function != FunctionCode::kNone) {
    NormaliseArguments(parsed, charset);
  } else {
    const auto convert = parsed.is_list ? OperandRangeConvert : OperandTextConvert;
    parsed.term.text = convert(parsed.term.text, charset);
  }
}

void NodeNormaliseTexts(QueryNode& node) {
  // Entry values have no flag of their own and rely on this one. Calling ParsedTextsNormalise
  // directly on a node's parsed part would leave them unconverted for good.
  if (node.parsed.is_normalised) return;
  const Charset charset = node.eval.root->search.database.charset;
  ParsedTextsNormalise(node.parsed, charset);
  for (LexColumnEntry& entry : node.restrictions.entries) {
    entry.value.text = UnescapeOperand(OperandTextConvert(entry.value.text, charset), charset);
  }
}

bool TermBind(QueryNode& node) {
  NodeNormaliseTexts(node);
  if (node.eval.column == nullptr) return true;
  if (IsPositionalType(node.eval.column->dict.type)) return CheckEntryRelations(node);
  if (node.parsed.op != OperatorCode::kTerm) return true;
  if (!HasSwitch(node.eval.root->search, YKS_SWITCH_LENIENT)) {
    return RefusePositionModifiers(node.restrictions);
  }
  // Must precede the reset below, which clears the entries tested here. Other modifiers are simply
  // dropped.
  if (!node.restrictions.entries.empty()) NodeMakeEmpty(node);
  node.restrictions = {};
  return true;
}

bool IsAllWildcardTerm(QueryNode& node) {
  if (node.parsed.op != OperatorCode::kTerm || node.parsed.function != FunctionCode::kNone) {
    return false;
  }
  NodeNormaliseTexts(node);
  return WildcardOnlyText(NodeSearchText(node));
}

}  // namespace kvo
