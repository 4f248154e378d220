#include "compile/prepare.h"

#include "compile/column_expansion.h"
#include "compile/term_bind.h"
#include "node/node_inits.h"

namespace kvo {
namespace {

// An init may also have been called directly, and has then left one of these behind.
bool IsInitialised(const QueryNode& node) {
  return node.eval.is_prepared || node.state || node.eval.row != 0 || node.eval.is_dropped;
}

bool RunInit(QueryNode& node) {
  switch (node.eval.type) {
    case QueryNodeType::kInclude:
      return YKF_include_Init(node);
    case QueryNodeType::kLike:
      return YKF_like_Init(node);
    case QueryNodeType::kPosAnd:
      return PosAndNodeInit(node);
    case QueryNodeType::kPhrase:
      return PhraseNodeInit(node);
    case QueryNodeType::kAnd:
      return YKF_and_Init(node);
    case QueryNodeType::kXor:
      return YKF_xor_Init(node);
    case QueryNodeType::kNot:
      return YKF_not_Init(node);
    case QueryNodeType::kOr:
      return YKF_or_Init(node);
    case QueryNodeType::kComp:
      return YKF_comp_Init(node);
    case QueryNodeType::kDocRange:
      return DocRangeNodeInit(node);
    case QueryNodeType::kHistRef:
      return HistRefNodeInit(node);
    case QueryNodeType::kFilter:
      return FilterNodeInit(node);
    case QueryNodeType::kRecordList:
      return ExpandNodeBuild(node);
    case QueryNodeType::kTerm:
      return TermNodeInit(node);
    case QueryNodeType::kNone:
    case QueryNodeType::kLeaf:
      return LeafNodeInit(node);
    case QueryNodeType::kCachedResult:
    case QueryNodeType::kLimit:
    case QueryNodeType::kRangeBitmap:
      break;
  }
  return true;
}

// "column = %" needs no column, and so the column need not exist.
bool AsksForAllRecords(QueryNode& node) {
  if (node.right == nullptr) return IsAllWildcardTerm(node);
  const std::string& value = node.right->parsed.term.text;
  return node.parsed.op != OperatorCode::kNotEqual && (value == "%" || value == "?");
}

// A node that has been rewritten on the way may still lack a column, and is then sent round again.
bool SettleColumn(QueryNode& node) {
  while (node.eval.column == nullptr && node.eval.type == QueryNodeType::kNone) {
    const OperatorFamily family = FamilyOf(node.parsed.op);
    if (family == OperatorFamily::kColumns) {
      ColumnOperatorInit(node);
    } else if (family == OperatorFamily::kComparison) {
      return ComparesRecordId(node) || CompNodePrepare(node);
    } else {
      return node.parsed.has_comparison ? OperandExpand(node) : ColumnExpandNode(node);
    }
  }
  return true;
}

QueryNodeType TypeOfParsedNode(const QueryNode& node) {
  switch (FamilyOf(node.parsed.op)) {
    case OperatorFamily::kTerm:
      return QueryNodeType::kLeaf;
    case OperatorFamily::kComparison:
      return QueryNodeType::kComp;
    default:
      return OperatorNodeType(node.parsed.op);
  }
}

// Brings a node as it was parsed to the point where it has a type.
bool SettleType(QueryNode& node) {
  if (node.eval.root->signatures && CacheNodePrepare(node)) return true;
  if (AsksForAllRecords(node)) return NodeMakeAllRecords(node);
  if (!SettleColumn(node) || !TermBind(node)) return false;
  if (node.eval.type == QueryNodeType::kNone) node.eval.type = TypeOfParsedNode(node);
  return true;
}

void HandDownMarks(const QueryNode& node) {
  const auto hand_down = [&](QueryNode& operand) {
    operand.eval.is_cut |= node.eval.is_cut;
    operand.eval.is_excluded |= node.eval.is_excluded;
  };
  for (QueryNode* child : node.children) hand_down(*child);
  if (node.right != nullptr) hand_down(*node.right);
}

}  // namespace

bool QueryNodePrepare(QueryNode& node) {
  if (IsInitialised(node)) return true;
  if (node.eval.is_empty) NodeMakeEmpty(node);
  if (node.eval.type == QueryNodeType::kNone && !SettleType(node)) return false;
  if (!IsInitialised(node)) {
    HandDownMarks(node);
    if (!RunInit(node)) return false;
  }
  node.eval.is_prepared = true;
  return true;
}

}  // namespace kvo
