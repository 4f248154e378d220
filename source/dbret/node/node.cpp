/*
 * Binds each node type to the functions that move and check it, and tells through which operands
 * an operator matches. The table is filled with harmless defaults first and then overwritten type
 * by type, so the inline wrappers can call any slot without testing for null. NodeMatchingOperands
 * reads what the operators' own steps and checks have left in their state, so it is meant for a
 * node that stands on a record.
 */
#include "node/node.h"

#include "node/like_node.h"
#include "node/node_types.h"
#include "node/operands.h"

namespace kvo {
namespace {

using Type = QueryNodeType;

// Answers as a node without records does. The two overloads fit the slots for stepping and
// seeking, and the slot's type picks the right one.
RecordId NodeSlotZero(QueryNode& node, bool&) { return node.eval.current = kNoRecord; }
RecordId NodeSlotZero(QueryNode& node, RecordId, bool&) { return node.eval.current = kNoRecord; }
bool NodeSlotOne(QueryNode&, bool, bool) { return true; }
void NodeStateFree(QueryNode& node) { node.state.Reset(); }

constexpr std::array<NodeOperations, kNodeTypeCount> MakeDispatchTable() {
  std::array<NodeOperations, kNodeTypeCount> table{};
  table.fill({.free = NodeStateFree,
              .seek_up = NodeSlotZero,
              .next_up = NodeSlotZero,
              .seek = NodeSlotZero,
              .check = NodeSlotOne,
              .next = NodeSlotZero});
  const auto enter = [&](Type type, decltype(NodeOperations::next) next,
                         decltype(NodeOperations::seek) seek,
                         decltype(NodeOperations::check) check = NodeSlotOne) -> NodeOperations& {
    // The type is the index, so the table has to reach up to the highest type; its size is taken
    // from kTerm.
    NodeOperations& operations = table[static_cast<size_t>(type)];
    operations.next = next;
    operations.seek = seek;
    operations.check = check;
    return operations;
  };
  enter(Type::kLike, LikeNodeNext, LikeNodeSeek, LikeNodeCheck);
  enter(Type::kPosAnd, PosAndNodeNext, PosAndNodeSeek, PosAndNodeCheck);
  enter(Type::kPhrase, PhraseNodeNext, PhraseNodeSeek, PhraseNodeCheck);
  // AND moves exactly as its positional form does and differs only in the check.
  enter(Type::kAnd, PosAndNodeNext, PosAndNodeSeek, AndNodeCheck);
  enter(Type::kXor, XorNodeNext, XorNodeSeek, XorNodeCheck);
  enter(Type::kNot, NotNodeNext, NotNodeSeek, NotNodeCheck);
  enter(Type::kOr, OrNodeNext, OrNodeSeek, OrNodeCheck);
  enter(Type::kComp, CompNodeNext, CompNodeSeek, CompNodeCheck);
  // Types entered without a check get NodeSlotOne, which accepts the record and builds no hits.
  enter(Type::kDocRange, DocRangeNodeNext, DocRangeNodeSeek);
  enter(Type::kHistRef, HistRefNodeNext, HistRefNodeSeek);
  enter(Type::kFilter, FilterNodeNext, FilterNodeSeek);
  enter(Type::kCachedResult, CacheNodeNext, CacheNodeSeek);
  enter(Type::kLeaf, TermNodeNext, TermNodeSeek, TermNodeCheck);
  // A limit can be sought but not stepped: its `next` answers kNoRecord at once.
  enter(Type::kLimit, NodeSlotZero, LimitNodeSeek);
  enter(Type::kRangeBitmap, RangeNodeNext, RangeNodeSeek);
  enter(Type::kRecordList, ListNodeNext, ListNodeSeek, ListNodeCheck);
  NodeOperations& term = enter(Type::kTerm, TermNodeNext, TermNodeSeek, TermNodeCheck);
  term.next_up = TermNodeNextUp;
  term.seek_up = TermNodeSeekUp;
  return table;
}

}  // namespace

// Built at compile time, so it is ready before any static object's constructor runs.
constinit const std::array<NodeOperations, kNodeTypeCount> NodeDispatchTable = MakeDispatchTable();

void NodeMatchingOperands(const QueryNode& node, std::vector<QueryNode*>& operands) {
  const auto append = [&](std::span<const uint32_t> numbers) {
    for (const uint32_t number : numbers) operands.push_back(node.children[number]);
  };
  switch (node.eval.type) {
    case Type::kAnd:
    case Type::kPosAnd:
      operands.insert(operands.end(), node.children.begin(), node.children.end());
      break;
    case Type::kOr:
    case Type::kXor:
      // Different operands may stand on each record, so they are gathered for the current one.
      append(OperandsGather(node.state.As<OperatorState>(), node.eval.current));
      break;
    case Type::kLike:
      append(node.state.As<LikeState>().operands.present);
      break;
    case Type::kNot:
      // Only the first operand of NOT can match; the others exclude.
      operands.push_back(node.children.front());
      break;
    case Type::kComp:
      operands.push_back(node.right);
      break;
    default:
      break;
  }
}

}  // namespace kvo
