// "column relation value". Most comparisons become a node of another type; an equality stays, and
// passes every step on to its value.
#include "compile/column_expansion.h"
#include "compile/columns.h"
#include "compile/operand_text.h"
#include "compile/term_bind.h"
#include "node/node_types.h"
#include "node/range_node.h"

namespace kvo {
namespace {

// The words of a column other than the query's own count only when the comparison gives it a
// weight.
void WeighValue(QueryNode& node) {
  RootQueryContext& root = *node.eval.root;
  ColumnSlot& column = *node.eval.column;
  const uint32_t given = node.left->parsed.weight;
  const bool is_own = column.dict.id == root.default_column;
  uint32_t& weight = node.right->parsed.weight;
  // Without a weight in the comparison, a value on the default column keeps its own weight, while
  // one on another column drops to 0. A column whose dictionary weight is 0 also silences its
  // values, unless it is the default column.
  if (!is_own && (given == 0 || column.dict.weight == 0)) {
    weight = 0;
  } else if (given != 0) {
    weight = CombineWeights(given, weight);
    column.comparison_weight = std::max(column.comparison_weight, given);
    (is_own ? root.compares_default_column : root.compares_other_column) = true;
  }
}

bool CompNotBuild(QueryNode& node) {
  // The node turns into "all records NOT value". The clone must be made before the node is
  // rewritten, and it gives up the column because it stands for every record.
  QueryNode& all = QueryNodeCloneForWord(node, {});
  all.eval.column = nullptr;
  NodeMakeOperator(node, OperatorCode::kNot, {&all, node.right});
  return NodeMakeAllRecords(all) && QueryNodePrepare(node);
}

// A range has the weight of its column, since no word of the query stands for what it finds.
QueryNode& BecomeValue(QueryNode& node) {
  // The value's weight serves only as a yes or no here, so WeighValue must have run before: zero
  // stays zero, and anything else gives way to the column's weight.
  const bool counts = node.right->parsed.weight != 0;
  node.right->parsed.weight = counts ? node.left->parsed.weight : 0;
  QueryNodeBecome(node, *node.right);
  return node;
}

bool OrderedComparisonInit(QueryNode& node) {
  if (node.eval.index_mode == IndexMode::kPositional) return Fail(ErrorCode::kComparisonOnText);
  const OperatorCode code = node.parsed.op;
  // For "> 5" the low end is 5 and excluded, and the high end stays unset; for "<= 5" the high end
  // is 5 and included. The text is read before BecomeValue replaces the node that holds it.
  WordRange range{.includes_low = code != OperatorCode::kGreater,
                  .includes_high = code != OperatorCode::kLess};
  const bool is_upper_bound = code == OperatorCode::kLess || code == OperatorCode::kLessEqual;
  (is_upper_bound ? range.high : range.low) = NodeSearchText(*node.right);
  return RangeNodeInit(BecomeValue(node), range);
}

bool IsPatternOrPeriod(const QueryNode& node) {
  const ParsedPart& value = node.right->parsed;
  if (value.op != OperatorCode::kTerm || value.function != FunctionCode::kNone || value.is_list) {
    return false;
  }
  // On a date index even a value without wildcards goes the way of a pattern; on a plain index
  // only one with wildcards does.
  return node.eval.index_mode == IndexMode::kDate ||
         (node.eval.index_mode == IndexMode::kPlain &&
          WordHasWildcard(value.term.text, node.eval.root->search.database.charset));
}

bool EqualityInit(QueryNode& node) {
  if (IsPatternOrPeriod(node)) {
    const std::string pattern = NodeSearchText(*node.right);
    return CompValueCheck(node, pattern) && RangeNodeInitPattern(BecomeValue(node), pattern);
  }
  QueryNode& value = *node.right;
  if (!QueryNodePrepare(value)) return false;
  const EvaluationPart& found = value.eval;
  // In these cases the value takes the node's place, so no comparison is left to pass steps on.
  if (found.type == QueryNodeType::kDocRange || found.is_dropped || found.current == kNoRecord) {
    QueryNodeBecome(node, value);
    return true;
  }
  EvaluationPart& eval = node.eval;
  eval.type = QueryNodeType::kComp;
  eval.unit_kind = found.unit_kind;
  eval.needs_check = found.needs_check;
  eval.estimate = found.estimate;
  eval.bounds = found.bounds;
  eval.hits = found.hits;
  eval.is_prepared = true;
  return true;
}

}  // namespace

bool YKF_comp_Init(QueryNode& node) {
  if (node.left == nullptr || node.right == nullptr) {
    return Fail(ErrorCode::kInternal, "YKF_comp_Init");
  }
  if (ComparesRecordId(node)) return DocRangeNodeInit(node);
  QueryNode& value = *node.right;
  if (!TermBind(value)) return false;
  // An empty value under "not equal" excludes nothing, so that comparison must go on to
  // CompNotBuild.
  if (value.eval.is_empty && node.parsed.op != OperatorCode::kNotEqual) {
    NodeMakeEmpty(node);
    return true;
  }
  // DATA has to branch off before the test for a binary index, which would turn it down.
  if (value.parsed.function == FunctionCode::kData) return FilterNodeInit(node);
  NodeIndexModeSet(node);
  if (node.eval.index_mode == IndexMode::kBinary) {
    return Fail(ErrorCode::kBinaryNeedsData, FieldText(node.eval.column->dict.name));
  }
  if (node.parsed.op == OperatorCode::kNotEqual) return CompNotBuild(node);
  // A bare wildcard matches every record, so no index is read and no weight is set.
  if (node.parsed.op == OperatorCode::kEqual && IsAllWildcardTerm(value)) {
    return NodeMakeAllRecords(node);
  }
  WeighValue(node);
  return node.parsed.op == OperatorCode::kEqual ? EqualityInit(node) : OrderedComparisonInit(node);
}

// The node keeps a copy of the value's current record, so that callers can read the position from
// either.
RecordId CompNodeNext(QueryNode& node, bool& ok) {
  return node.eval.current = NodeNext(*node.right, ok);
}

RecordId CompNodeSeek(QueryNode& node, RecordId target, bool& ok) {
  return node.eval.current = NodeSeek(*node.right, target, ok);
}

bool CompNodeCheck(QueryNode& node, bool want_hits, bool in_position) {
  const bool stands = NodeCheck(*node.right, want_hits, in_position);
  // The hits are taken over after each check, also a failed one, since the check may have changed
  // them.
  node.eval.hits = node.right->eval.hits;
  return stands;
}

}  // namespace kvo
