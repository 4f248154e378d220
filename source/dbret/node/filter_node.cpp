// DATA: the records whose stored value passes a test. The kernel scans upwards and the node steps
// downwards, so the records are read a window at a time.
#include <algorithm>
#include <vector>

#include "compile/prepare.h"
#include "node/node_types.h"
#include "node/operands.h"

namespace kvo {
namespace {

constexpr RecordId kWindowWidth = 1024;

struct FilterScan {
  DataHandle data;
  RecordId top = kNoRecord;     // the highest record that has not been scanned
  std::vector<RecordId> found;  // in the last window and not yet passed, ascending
};

int Y_CALLBACK FilterInterruptCallback(void* search) {
  return QueryCheckInterrupt(*static_cast<const SearchContext*>(search));
}

int32_t FilterRelation(OperatorCode code) {
  switch (code) {
    case OperatorCode::kNotEqual:
      return YKS_FILTER_NOT_EQUAL;
    case OperatorCode::kLess:
      return YKS_FILTER_LESS;
    case OperatorCode::kLessEqual:
      return YKS_FILTER_LESS_EQUAL;
    case OperatorCode::kGreater:
      return YKS_FILTER_GREATER;
    case OperatorCode::kGreaterEqual:
      return YKS_FILTER_GREATER_EQUAL;
    default:
      return YKS_FILTER_EQUAL;
  }
}

// DATA[...] takes its operand as a value, DATA(...) as a pattern; a number is always a value.
tagYKS_DATAFlt DescribeFilter(const QueryNode& node, const ParsedPart& call) {
  const tagYKS_ColumnDict& column = node.eval.column->dict;
  const bool is_literal = call.lower == Relation::kGreaterEqual;
  const bool by_value = IsNumberType(column.type) || (IsDateType(column.type) && is_literal);
  return {.interrupt = FilterInterruptCallback,
          .argument = &node.eval.root->search,
          .column = column.id,
          .value = call.operand.text.c_str(),
          .by_value = by_value,
          .as_pattern = !by_value && !is_literal,
          .relation = FilterRelation(node.parsed.op)};
}

bool ScanWindow(FilterScan& scan, const SearchContext& search) {
  if (QueryCheckInterrupt(search)) return false;
  const RecordId bottom = scan.top - std::min(scan.top, kWindowWidth);
  int ok = 1;
  for (RecordId record = bottom; ok && record < scan.top;) {
    record = YKF_GetDBDataNextID(scan.data.get(), record, scan.top, &ok);
    if (record == kNoRecord) break;
    scan.found.push_back(record);
  }
  scan.top = bottom;
  // The kernel does not know why it was stopped.
  if (!ok) QueryCheckInterrupt(search);
  return ok != 0;
}

RecordId FilterNodeFetch(QueryNode& node, RecordId target, bool& ok) {
  FilterScan& scan = node.state.As<FilterScan>();
  while (!scan.found.empty() && scan.found.back() > target) scan.found.pop_back();
  scan.top = std::min(scan.top, target);
  while (scan.found.empty() && scan.top != kNoRecord) {
    if (!ScanWindow(scan, node.eval.root->search)) return NodeFail(node, ok);
  }
  return scan.found.empty() ? kNoRecord : scan.found.back();
}

}  // namespace

bool FilterNodeInit(QueryNode& node) {
  QueryNode* call = node.parsed.function == FunctionCode::kData ? &node : node.right;
  if (call == nullptr || node.eval.column == nullptr) {
    return Fail(ErrorCode::kInternal, "FilterNodeInit");
  }
  NodeNormaliseTexts(*call);
  const tagYKS_ColumnDict& column = node.eval.column->dict;
  const bool has_no_key = IsPositionalType(column.type) || IsBinaryType(column.type);
  if (has_no_key && !call->parsed.operand.text.empty()) {
    return Fail(ErrorCode::kDataOnText, FieldText(column.name));
  }

  DataHandle data(YKF_OpenDBData(node.eval.root->search.database.id));
  const tagYKS_DATAFlt filter = DescribeFilter(node, call->parsed);
  if (!data || !YKF_SetDBDataFilter(data.get(), &filter)) return false;
  FilterScan& scan = node.state.Emplace<FilterScan>();
  scan.top = YKF_GetDBDataMaxID(data.get());
  scan.data = std::move(data);
  node.eval.type = QueryNodeType::kFilter;
  node.eval.estimate = kUnlimited;
  NodeIndexModeSet(node);
  return true;
}

RecordId FilterNodeNext(QueryNode& node, bool& ok) {
  return OperatorNext<FilterNodeFetch>(node, ok);
}

RecordId FilterNodeSeek(QueryNode& node, RecordId target, bool& ok) {
  return OperatorSeek<FilterNodeFetch>(node, target, ok);
}

}  // namespace kvo
