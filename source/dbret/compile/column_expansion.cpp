/*
 * Rewrites a subtree whose column is still open until what needs a column is bound to one or made
 * empty, several columns becoming an operator over copies. The lists come from the request or from
 * a comparison's left side, and groups in them are expanded recursively down to plain columns,
 * which get a slot on the root. Operators whose operands must meet in one column go another way:
 * first the columns in which they can match are collected, then one copy is confined to each. When
 * a rewriting function returns false, an error was raised and the tree may be half rewritten.
 */
#include "compile/column_expansion.h"

#include <algorithm>

#include "compile/columns.h"
#include "compile/operand_text.h"
#include "compile/prepare.h"
#include "compile/term_bind.h"

namespace kvo {
namespace {

// Groups within groups. Beyond this they are taken to contain themselves.
constexpr uint32_t kGroupNestingLimit = 16;

bool IsTerm(const QueryNode& node) { return node.parsed.op == OperatorCode::kTerm; }

bool IsComparison(const QueryNode& node) {
  return FamilyOf(node.parsed.op) == OperatorFamily::kComparison;
}

// Relies on the order of the OperatorFamily values: comparisons and column operators, which use
// `left` and `right`, must come before kPre, and the operators that keep their operands in
// `children` from there on.
bool IsOperator(const QueryNode& node) { return FamilyOf(node.parsed.op) >= OperatorFamily::kPre; }

bool MeetsInOneColumn(const QueryNode& node) {
  const Restrictions& asked = node.restrictions;
  return asked.same_column || asked.skips_title || asked.segment.is_set || asked.sentence.is_set ||
         asked.position.is_set || asked.span.is_set || !asked.entries.empty();
}

// Stored results and "%" are the same records in any column.
bool NeedsColumn(QueryNode& node) {
  if (IsTerm(node)) return node.parsed.result_reference == kNoResult && !IsAllWildcardTerm(node);
  if (!IsOperator(node)) return !ComparesRecordId(node);
  const auto needs_column = [](QueryNode* child) { return NeedsColumn(*child); };
  return MeetsInOneColumn(node) ||
         std::any_of(node.children.begin(), node.children.end(), needs_column);
}

std::string ColumnName(const QueryNode& comparison) {
  return OperandTextConvert(comparison.left->parsed.term.text, InternalCharset());
}

std::optional<OperatorCode> OperatorOfCombiner(char combiner) {
  switch (combiner) {
    case '+':
      return OperatorCode::kOr;
    case '*':
      return OperatorCode::kAnd;
    case '-':
      return OperatorCode::kNot;
    case '^':
      return OperatorCode::kXor;
    default:
      return std::nullopt;
  }
}

// Indexed by the distance from kColumnsAnd, so the column operators must stay consecutive and in
// this order: distance 0 gives '*' and distance 3 gives '+'.
char CombinerOf(OperatorCode column_operator) {
  constexpr std::string_view kInOrderOfCodes = "*^-+";
  return kInOrderOfCodes[static_cast<size_t>(column_operator) -
                         static_cast<size_t>(OperatorCode::kColumnsAnd)];
}

std::optional<ColumnList> NestedMembers(const RootQueryContext& root, const WeightedColumn& group,
                                        uint32_t nesting) {
  // Nesting counts from 0, so 16 groups can be opened one inside another and the next one fails.
  // Without the limit, a group that contains itself would recurse without end.
  if (nesting < kGroupNestingLimit) return GroupMembers(root, group);
  Fail(ErrorCode::kQueryTooDeep, FieldText(group.dict.name));
  return std::nullopt;
}

// Makes the node the combination of one copy of it for each column, which `bind` is given.
template <typename Bind>
bool CopyForEachColumn(QueryNode& node, const ColumnList& list, Bind&& bind) {
  if (list.columns.empty()) {
    return Fail(ErrorCode::kNoColumnToSearch, FieldText(node.eval.root->search.database.name));
  }
  // A single column is bound in place. No combiner is needed, so an unknown one raises no error
  // here.
  if (list.columns.size() == 1) return bind(node, list.columns.front());
  const auto code = OperatorOfCombiner(list.combiner);
  if (!code) return Fail(ErrorCode::kBadColumnOperator);
  std::vector<QueryNode*> copies;
  for (const WeightedColumn& column : list.columns) {
    // The copies are taken while the node is still unbound, and only after the last one does it
    // become the operator over them. With '+' and the columns title and body, x ends as "x in
    // title or x in body".
    copies.push_back(&QueryTreeCloneToPool(node));
    if (!bind(*copies.back(), column)) return false;
  }
  NodeMakeOperator(node, *code, std::move(copies));
  return true;
}

// Passes through the operators that are not about columns or places, and calls `visit` for the
// operands below them.
template <typename Visit>
bool ForEachOperand(QueryNode& node, Visit&& visit) {
  // An operator with a restriction on column or place is visited whole, since its operands must
  // not be separated. The first false from `visit` ends the walk and leaves the later operands as
  // they were.
  if (!IsOperator(node) || MeetsInOneColumn(node)) return visit(node);
  node.parsed.has_comparison = true;
  return std::all_of(node.children.begin(), node.children.end(),
                     [&](QueryNode* child) { return ForEachOperand(*child, visit); });
}

bool BindToPlainColumn(QueryNode& node, const WeightedColumn& column) {
  ColumnSlot* slot = ColumnResolve(*node.eval.root, column.dict);
  if (slot == nullptr) return false;
  NodeColumnAssign(node, *slot);
  // A comparison's own weight already went into the column's through ComparedColumns, so it is set
  // and not multiplied again. A term's has not: a column of weight 3 and a term of weight 2 give
  // 6.
  if (IsComparison(node)) {
    node.left->parsed.weight = column.weight;
  } else {
    node.parsed.weight = CombineWeights(column.weight, node.parsed.weight);
  }
  return true;
}

bool ColumnListExpand(QueryNode& node, const ColumnList& list, uint32_t nesting);

bool BindToColumn(QueryNode& node, const WeightedColumn& column, uint32_t nesting) {
  // Id 0 marks the entry that AddMissingColumn makes for an unknown name that is to match nothing.
  // It has no dictionary entry, so it must not reach ColumnResolve.
  if (column.dict.id == 0) {
    return ForEachOperand(node, [](QueryNode& operand) {
      if (NeedsColumn(operand)) NodeMakeEmpty(operand);
      return true;
    });
  }
  if (column.dict.group == YKS_GROUP_NONE) return BindToPlainColumn(node, column);
  const auto members = NestedMembers(*node.eval.root, column, nesting);
  // A group brings its own combiner and spreading, so one copy below an "or" can itself become an
  // "and".
  return members && ColumnListExpand(node, *members, nesting + 1);
}

// Turns "c = (a * b)" into "c = a * c = b".
void DistributeComparison(QueryNode& comparison) {
  ForEachOperand(*comparison.right, [&](QueryNode& operand) {
    // The operand's content is cloned first, because the operand is then overwritten to become a
    // comparison with this value on its right.
    QueryNode& value = QueryNodeClone(operand);
    value.children = std::move(operand.children);
    operand.children.clear();
    operand.parsed = comparison.parsed;
    operand.restrictions = {};
    // Each comparison needs a left side of its own, as BindToPlainColumn later writes the column's
    // weight into it.
    operand.left = &QueryNodeClone(*comparison.left);
    operand.right = &value;
    return true;
  });
  QueryNodeBecome(comparison, *comparison.right);
}

bool ColumnListBind(QueryNode& node, const ColumnList& list, uint32_t nesting) {
  return CopyForEachColumn(node, list, [&](QueryNode& copy, const WeightedColumn& column) {
    return BindToColumn(copy, column, nesting);
  });
}

// Each operand of the subtree goes to the columns by itself, so they may match in different ones.
bool ColumnListPushDown(QueryNode& node, const ColumnList& list, uint32_t nesting) {
  if (IsComparison(node)) DistributeComparison(node);
  return ForEachOperand(node, [&](QueryNode& operand) {
    return !NeedsColumn(operand) || ColumnListBind(operand, list, nesting);
  });
}

bool ColumnListExpand(QueryNode& node, const ColumnList& list, uint32_t nesting) {
  // For "a and b" over title and body with '+', binding the whole gives "(a and b) in title or (a
  // and b) in body". Pushing down gives "(a in title or a in body) and (b in title or b in body)",
  // which also finds a record with one word in each.
  if (!list.spreads_operands || list.columns.size() < 2) return ColumnListBind(node, list, nesting);
  return ColumnListPushDown(node, list, nesting);
}

// ---- Operands that must meet in one column ----

// The columns, none of them a group, in which a subtree can match.
struct Reach {
  ColumnList list;
  bool is_anywhere = false;
};

const WeightedColumn* FindColumn(const ColumnList& list, uint32_t id) {
  const auto has_id = [&](const WeightedColumn& column) { return column.dict.id == id; };
  const auto found = std::find_if(list.columns.begin(), list.columns.end(), has_id);
  return found != list.columns.end() ? &*found : nullptr;
}

// Of a list that takes its other columns away, only the first can match.
bool AddToReach(const RootQueryContext& root, const ColumnList& list, Reach& reach,
                uint32_t nesting = 0) {
  // Once a list of several columns asks for '*', the reach keeps it, here and in MergeReach, and
  // the copies of the whole operator are joined by "and".
  if (list.combiner == '*' && list.columns.size() > 1) reach.list.combiner = '*';
  for (const WeightedColumn& column : list.columns) {
    if (column.dict.group != YKS_GROUP_NONE) {
      const auto members = NestedMembers(root, column, nesting);
      if (!members || !AddToReach(root, *members, reach, nesting + 1)) return false;
    } else if (column.dict.id != 0 && FindColumn(reach.list, column.dict.id) == nullptr) {
      if (!ColumnReadCheck(root.search.source, column.dict)) return false;
      reach.list.columns.push_back(column);
    }
    if (list.combiner == '-') break;
  }
  return true;
}

bool AddNameToReach(const RootQueryContext& root, std::string_view name, uint32_t weight,
                    Reach& reach) {
  const auto columns = ComparedColumns(root, name, weight);
  if (!columns) return false;
  // No columns means that the comparison is to be ignored, which restricts nothing. A name that
  // matches nothing gives an entry of id 0 instead: AddToReach skips it, and the reach stays empty
  // without being anywhere.
  reach.is_anywhere = columns->columns.empty() && reach.list.columns.empty();
  return AddToReach(root, *columns, reach);
}

// For a term, a comparison or a column operator.
bool FindOperandReach(QueryNode& node, Reach& reach) {
  const RootQueryContext& root = *node.eval.root;
  reach.is_anywhere = !NeedsColumn(node);
  if (reach.is_anywhere) return true;
  if (IsTerm(node)) return AddToReach(root, root.request_columns, reach);
  if (IsComparison(node)) {
    return AddNameToReach(root, ColumnName(node), node.left->parsed.weight, reach);
  }
  if (node.parsed.op == OperatorCode::kColumnsAnd) reach.list.combiner = '*';
  for (const ColumnItem& item : SplitColumnItems(ColumnName(node))) {
    if (!AddNameToReach(root, item.name, item.weight.value_or(0), reach)) return false;
    if (node.parsed.op == OperatorCode::kColumnsNot) break;
  }
  return true;
}

void MergeReach(Reach& reach, const Reach& other, bool needs_both) {
  if (other.is_anywhere) return;
  std::vector<WeightedColumn>& columns = reach.list.columns;
  // The first operand with a reach of its own sets the columns. After it, operands that must all
  // match keep the common ones, {1, 2} and {2, 3} giving {2}, while others gather them into {1, 2,
  // 3}.
  if (needs_both && !reach.is_anywhere) {
    std::erase_if(columns, [&](const WeightedColumn& column) {
      return FindColumn(other.list, column.dict.id) == nullptr;
    });
  } else {
    for (const WeightedColumn& column : other.list.columns) {
      if (FindColumn(reach.list, column.dict.id) == nullptr) columns.push_back(column);
    }
  }
  reach.is_anywhere = false;
  if (other.list.combiner == '*') reach.list.combiner = '*';
}

bool FindReach(QueryNode& node, Reach& reach) {
  if (!IsOperator(node)) return FindOperandReach(node, reach);
  const OperatorFamily family = FamilyOf(node.parsed.op);
  reach.is_anywhere = true;
  for (QueryNode* child : node.children) {
    Reach of_child;
    if (!FindReach(*child, of_child)) return false;
    MergeReach(reach, of_child, family == OperatorFamily::kPre || family == OperatorFamily::kAnd);
    // What follows the first operand only takes records away, so it does not limit where the
    // operator can match.
    if (family == OperatorFamily::kNot) break;
  }
  return true;
}

// Has a subtree searched in one column alone: an operand that is about others matches nothing.
bool ConfineToColumn(QueryNode& node, const WeightedColumn& column) {
  if (IsOperator(node)) {
    node.eval.column = ColumnResolve(*node.eval.root, column.dict);
    node.parsed.weight = 1;
    const auto confine = [&](QueryNode* child) { return ConfineToColumn(*child, column); };
    return node.eval.column != nullptr &&
           std::all_of(node.children.begin(), node.children.end(), confine);
  }
  Reach reach;
  // Worked out again for this operand, because the merged list keeps one weight for a column,
  // whichever operand it came from. `own` has the weight that belongs to this one.
  if (!FindOperandReach(node, reach)) return false;
  if (reach.is_anywhere) return true;
  const WeightedColumn* own = FindColumn(reach.list, column.dict.id);
  if (own == nullptr) {
    NodeMakeEmpty(node);
    return true;
  }
  // Must come before the binding, which puts the weight on the left side only if the node is a
  // comparison.
  if (FamilyOf(node.parsed.op) == OperatorFamily::kColumns) node.parsed.op = OperatorCode::kEqual;
  return BindToPlainColumn(node, *own);
}

}  // namespace

bool ComparesRecordId(const QueryNode& node) {
  return IsComparison(node) && EqualsIgnoringCase(node.left->parsed.term.text, "DOCID");
}

bool ColumnExpandNode(QueryNode& node) {
  return !NeedsColumn(node) || ColumnListExpand(node, node.eval.root->request_columns, 0);
}

bool CompNodePrepare(QueryNode& node) {
  const RootQueryContext& root = *node.eval.root;
  const auto columns = ComparedColumns(root, ColumnName(node), node.left->parsed.weight);
  if (!columns) return false;
  if (!columns->columns.empty()) return ColumnListExpand(node, *columns, 0);
  // Ignored: an operator goes on without it, and alone it asks for nothing.
  node.eval.is_dropped = &node != root.tree.top;
  return NodeMakeAllRecords(node);
}

void ColumnOperatorInit(QueryNode& node) {
  const std::vector<ColumnItem> items = SplitColumnItems(ColumnName(node));
  // The names and the operator are read before the node is overwritten as the pattern for its
  // clones. "title/3, body" gives a comparison on title with weight 3 and one on body with 0,
  // which stands for none given.
  const OperatorCode code = *OperatorOfCombiner(CombinerOf(node.parsed.op));
  node.parsed.op = OperatorCode::kEqual;
  node.left->parsed.term = {};
  std::vector<QueryNode*> comparisons;
  for (const ColumnItem& item : items) {
    QueryNode& comparison = QueryTreeCloneToPool(node);
    comparison.left->parsed.term.text = item.name;
    comparison.left->parsed.weight = item.weight.value_or(0);
    comparisons.push_back(&comparison);
  }
  if (comparisons.size() < 2) return NodeMakeAlternatives(node, std::move(comparisons));
  NodeMakeOperator(node, code, std::move(comparisons));
}

bool OperandExpand(QueryNode& node) {
  if (!MeetsInOneColumn(node)) return true;
  Reach reach;
  if (!FindReach(node, reach)) return false;
  // Being anywhere and having no columns are opposite answers. The first leaves the node as it is;
  // the second, as when "title = a" and "body = b" must both match in one column, makes it empty.
  if (reach.is_anywhere) return true;
  if (!reach.list.columns.empty()) return CopyForEachColumn(node, reach.list, ConfineToColumn);
  NodeMakeEmpty(node);
  return true;
}

}  // namespace kvo
