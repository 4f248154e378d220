// Making, rewriting and releasing nodes, and the steps that the inits of all types share.
#include <algorithm>
#include <new>

#include "compile/prepare.h"
#include "node/node_inits.h"

namespace kvo {
namespace {

QueryNode& NewNode(RootQueryContext& root) {
  void* memory = QueryPoolAllot(root, QueryPool::kNodes, sizeof(QueryNode));
  // Listed before it exists: a node that has been constructed is then always destroyed.
  root.clones.push_back(static_cast<QueryNode*>(memory));
  return *(root.clones.back() = new (memory) QueryNode);
}

EvaluationPart InheritedPart(const EvaluationPart& source) {
  EvaluationPart eval;
  eval.root = source.root;
  eval.column = source.column;
  eval.index_mode = source.index_mode;
  eval.unit_kind = source.unit_kind;
  eval.variants_tried = source.variants_tried;
  eval.is_cut = source.is_cut;
  eval.is_excluded = source.is_excluded;
  eval.is_essential = source.is_essential;
  return eval;
}

size_t TextBytes(const ParsedPart& parsed) {
  return 2 * (parsed.term.text.size() + parsed.operand.text.size() + parsed.argument.text.size());
}

// Lets go of whatever the node was made of, so that it can be something else.
void DropOperands(QueryNode& node) {
  for (QueryNode* child : node.children) QueryNodeFree(*child);
  node.children.clear();
  for (QueryNode* side : {node.left, node.right}) {
    if (side != nullptr) QueryNodeFree(*side);
  }
  node.left = node.right = nullptr;
}

void ResetToRecordSet(QueryNode& node) {
  DropOperands(node);
  node.state.Reset();
  EvaluationPart& eval = node.eval;
  eval.type = QueryNodeType::kDocRange;
  eval.is_positional = eval.needs_check = eval.is_empty = eval.is_all_records = false;
  eval.attributes.reset();
  eval.hits = nullptr;
  eval.is_prepared = true;
}

// The restrictions have gone to the operands.
void ResetToPlainOperator(QueryNode& node, QueryNodeType type, std::vector<QueryNode*> operands) {
  node.children = std::move(operands);
  node.left = node.right = nullptr;
  node.restrictions = {};
  node.eval.type = type;
  node.eval.is_positional = false;
  node.eval.attributes.reset();
}

IndexMode IndexModeOf(const tagYKS_ColumnDict& column) {
  if (IsDateType(column.type)) return IndexMode::kDate;
  if (IsPositionalType(column.type)) return IndexMode::kPositional;
  return IsBinaryType(column.type) ? IndexMode::kBinary : IndexMode::kPlain;
}

ColumnSlot* SharedColumn(std::span<QueryNode* const> operands) {
  if (operands.empty()) return nullptr;
  ColumnSlot* column = operands.front()->eval.column;
  const auto is_there = [&](const QueryNode* operand) { return operand->eval.column == column; };
  return std::all_of(operands.begin(), operands.end(), is_there) ? column : nullptr;
}

bool RefuseRestrictions(const Restrictions& asked) {
  if (asked.segment.is_set) return Fail(ErrorCode::kRestrictionNeedsColumn, "SEG");
  if (asked.sentence.is_set) return Fail(ErrorCode::kRestrictionNeedsColumn, "SEN");
  if (asked.position.is_set) return Fail(ErrorCode::kRestrictionNeedsColumn, "POS");
  return asked.entries.empty() ||
         Fail(ErrorCode::kRestrictionNeedsColumn, asked.entries.front().name);
}

bool MatchesAllWithoutOperands(QueryNodeType type, size_t dropped, size_t ended,
                               uint32_t like_threshold) {
  switch (type) {
    case QueryNodeType::kLike:
      return dropped >= like_threshold;
    case QueryNodeType::kAnd:
    case QueryNodeType::kXor:
    case QueryNodeType::kOr:
      return ended == 0;
    default:
      return false;
  }
}

}  // namespace

QueryNodeType OperatorNodeType(OperatorCode code) {
  switch (FamilyOf(code)) {
    case OperatorFamily::kPre:
      return QueryNodeType::kPosAnd;
    case OperatorFamily::kAnd:
      return QueryNodeType::kAnd;
    case OperatorFamily::kXor:
      return QueryNodeType::kXor;
    case OperatorFamily::kNot:
      return QueryNodeType::kNot;
    default:
      return QueryNodeType::kOr;
  }
}

QueryNode& QueryNodeClone(const QueryNode& node) {
  RootQueryContext& root = *node.eval.root;
  QueryMemoryCharge(root, TextBytes(node.parsed));
  QueryNode& clone = NewNode(root);
  clone.eval = InheritedPart(node.eval);
  clone.parsed = node.parsed;
  clone.restrictions = node.restrictions;
  return clone;
}

QueryNode& QueryNodeCloneForWord(const QueryNode& node, std::string_view word) {
  QueryNode& clone = NewNode(*node.eval.root);
  QueryNodeReuseForWord(clone, node, word);
  return clone;
}

void QueryNodeReuseForWord(QueryNode& clone, const QueryNode& node, std::string_view word) {
  clone.state.Reset();
  clone.children.clear();
  clone.eval = InheritedPart(node.eval);
  clone.eval.word = word;
  clone.parsed = {.source_charset = node.parsed.source_charset,
                  .charset = node.parsed.charset,
                  .has_carriage_return = node.parsed.has_carriage_return,
                  .is_normalised = true,
                  .weight = node.parsed.weight};
  clone.restrictions = node.restrictions;
}

QueryNode& QueryTreeCloneToPool(const QueryNode& node) {
  QueryNode& clone = QueryNodeClone(node);
  clone.children.reserve(node.children.size());
  for (const QueryNode* child : node.children) {
    clone.children.push_back(&QueryTreeCloneToPool(*child));
  }
  if (node.left != nullptr) clone.left = &QueryTreeCloneToPool(*node.left);
  if (node.right != nullptr) clone.right = &QueryTreeCloneToPool(*node.right);
  return clone;
}

void QueryNodeFree(QueryNode& node) {
  OperationsOf(node).free(node);
  DropOperands(node);
  EvaluationPart& eval = node.eval;
  eval.type = QueryNodeType::kNone;
  eval.current = kNoRecord;
  eval.is_empty = eval.is_prepared = true;
  eval.attributes.reset();
}

void QueryNodeBecome(QueryNode& node, QueryNode& child) {
  const uint32_t offset = node.eval.unit_offset;
  const uint32_t length = node.eval.unit_length;
  node = std::move(child);
  node.eval.unit_offset = offset;
  node.eval.unit_length = length;
  child = QueryNode();
  child.eval.root = node.eval.root;
  QueryNodeFree(child);
}

void NodeMakeEmpty(QueryNode& node) {
  ResetToRecordSet(node);
  node.eval.is_empty = true;
  node.eval.current = kNoRecord;
  node.eval.estimate = 0;
}

bool NodeMakeAllRecords(QueryNode& node) {
  ResetToRecordSet(node);
  node.eval.is_all_records = true;
  return DocRangeNodeInit(node);
}

void NodeMakeAlternatives(QueryNode& node, std::vector<QueryNode*> alternatives) {
  if (alternatives.empty()) return NodeMakeEmpty(node);
  if (alternatives.size() == 1) return QueryNodeBecome(node, *alternatives.front());
  // The node hands its weight down again.
  for (QueryNode* alternative : alternatives) {
    alternative->parsed.weight = std::min(alternative->parsed.weight, 1u);
  }
  ResetToPlainOperator(node, QueryNodeType::kOr, std::move(alternatives));
  node.eval.variants_tried = kNoMoreVariants;
}

void NodeMakeOperator(QueryNode& node, OperatorCode code, std::vector<QueryNode*> operands) {
  ResetToPlainOperator(node, OperatorNodeType(code), std::move(operands));
  node.parsed = {.op = code,
                 .has_comparison = true,
                 .reference_count = node.parsed.reference_count,
                 .weight = 1};
  node.eval.column = nullptr;
  node.eval.index_mode = IndexMode::kNoColumn;
}

const std::string& NodeSearchText(const QueryNode& node) {
  if (!node.eval.word.empty()) return node.eval.word;
  return node.parsed.term.text.empty() ? node.parsed.operand.text : node.parsed.term.text;
}

void NodeIndexModeSet(QueryNode& node) {
  EvaluationPart& eval = node.eval;
  if (eval.column == nullptr) eval.column = SharedColumn(node.children);
  eval.index_mode = eval.column != nullptr ? IndexModeOf(eval.column->dict) : IndexMode::kNoColumn;
}

bool OperatorNodeInit(QueryNode& node) {
  EvaluationPart& eval = node.eval;
  NodeIndexModeSet(node);
  if (eval.column != nullptr) {
    if (!NodePosUnitCheck(node, eval.column->dict.unit_kind)) return false;
  } else if (!node.children.empty() && !RefuseRestrictions(node.restrictions)) {
    return false;
  }
  const auto needs_check = [](const QueryNode* child) { return child->eval.needs_check; };
  eval.needs_check =
      eval.is_positional || std::any_of(node.children.begin(), node.children.end(), needs_check);
  return true;
}

bool NodeChildrenPrune(QueryNode& node, uint32_t like_threshold) {
  const QueryNode* kept = node.eval.type == QueryNodeType::kNot ? node.children.front() : nullptr;
  size_t dropped = 0;
  size_t ended = 0;
  std::erase_if(node.children, [&](QueryNode* child) {
    const EvaluationPart& eval = child->eval;
    if (child == kept || (!eval.is_dropped && eval.current != kNoRecord)) return false;
    ++(eval.is_dropped ? dropped : ended);
    QueryNodeFree(*child);
    return true;
  });
  if (!node.children.empty()) return true;

  const bool matches_all =
      MatchesAllWithoutOperands(node.eval.type, dropped, ended, like_threshold);
  node.eval.is_dropped = ended == 0;
  if (matches_all) return NodeMakeAllRecords(node);
  NodeMakeEmpty(node);
  return true;
}

}  // namespace kvo
