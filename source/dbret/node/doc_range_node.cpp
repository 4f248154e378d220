// Records by their ids: "DOCID" comparisons, and the nodes that match every record or none.
#include <algorithm>
#include <vector>

#include "compile/operand_text.h"
#include "compile/prepare.h"
#include "node/node_types.h"
#include "node/operands.h"

namespace kvo {
namespace {

// In the kit's form of a set.
using IdSet = std::vector<uint32_t>;
// A zero between two ids makes them a range: {3, 0, 7, 9} means 3 to 7 and 9. Ids start at 1, so
// the mark cannot be mistaken for one.
constexpr uint32_t kRangeMark = 0;

struct IdSetWalk {
  IdSet ids;
  tagHYRANGEWALK walk{};
};

// An empty stretch adds nothing, 3 to 3 adds {3}, and 3 to 4 adds {3, 0, 4}. The bounds are 64
// bits wide so that callers can step past the highest id without wrapping.
void AddIds(IdSet& set, uint64_t first, uint64_t last) {
  if (first > last) return;
  set.push_back(static_cast<uint32_t>(first));
  if (first < last) set.insert(set.end(), {kRangeMark, static_cast<uint32_t>(last)});
}

// The set must be sorted and cut to `highest`. With {3, 0, 7, 9} and 10 the gaps are 1 to 2, 8 and
// 10, which gives {1, 0, 2, 8, 10}. An empty set gives every id.
IdSet Complement(const IdSet& sorted, RecordId highest) {
  IdSet others;
  uint64_t next = 1;
  for (size_t i = 0; i < sorted.size(); ++i) {
    AddIds(others, next, sorted[i] - 1);
    if (i + 2 < sorted.size() && sorted[i + 1] == kRangeMark) i += 2;
    next = uint64_t{sorted[i]} + 1;
  }
  AddIds(others, next, highest);
  return others;
}

bool FindHighestRecord(RootQueryContext& root) {
  if (root.highest_record != kNoRecord) return true;
  const DataHandle data(YKF_OpenDBData(root.search.database.id));
  if (data) root.highest_record = YKF_GetDBDataMaxID(data.get());
  return data != nullptr;
}

bool ReadIdList(const QueryNode& value, Relation relation, RecordId highest, IdSet& set) {
  size_t length = 0;
  const KitBlock<uint32_t> ids(Y_MakeRangeSet(value.parsed.term.text.c_str(), &length));
  if (!ids) {
    // A lack of memory keeps its own error; any other failure is put down to the text of the list.
    return LastError() != ErrorCode::kOutOfMemory &&
           Fail(ErrorCode::kBadRecordId,
                AsPrompt(value.parsed.term.pristine, value.parsed.source_charset));
  }
  set.assign(ids.get(), ids.get() + Y_SortRangeSet(ids.get(), length, 1, highest));
  if (relation != Relation::kEqual) set = Complement(set, highest);
  return true;
}

bool ReadOneId(const QueryNode& value, Relation relation, RecordId highest, IdSet& set) {
  const std::string& text = value.parsed.term.text;
  const auto number = WholeNumber(text, 1);
  if (!number) {
    return Fail(ErrorCode::kBadRecordId, AsPrompt(text, value.eval.root->search.database.charset));
  }
  const uint64_t id = *number;
  const auto add_if_related = [&](uint64_t example, uint64_t first, uint64_t last) {
    if (Holds(example, relation, id)) AddIds(set, first, std::min<uint64_t>(last, highest));
  };
  // One example below the id, the id itself and one above decide for all ids on their side. With
  // ">= 5" and a highest record of 10, 4 fails while 5 and 6 hold, which adds 5 and 6 to 10.
  add_if_related(id - 1, 1, id - 1);
  add_if_related(id, id, id);
  add_if_related(id + 1, id + 1, highest);
  return true;
}

bool ReadComparedIds(QueryNode& node, RecordId highest) {
  if (node.right == nullptr || node.right->parsed.term.text.empty()) {
    return Fail(ErrorCode::kBadRecordId);
  }
  QueryNode& value = *node.right;
  NodeNormaliseTexts(value);
  const auto relation = static_cast<Relation>(node.parsed.op);
  IdSet set;
  if (WildcardOnlyText(value.parsed.term.text)) {
    // "Not equal" to a bare wildcard reads no ids, so the set stays empty and the node becomes
    // empty below.
    if (relation != Relation::kNotEqual) return NodeMakeAllRecords(node);
  } else if (!(value.parsed.is_list ? ReadIdList : ReadOneId)(value, relation, highest, set)) {
    return false;
  }
  if (set.empty()) {
    NodeMakeEmpty(node);
    return true;
  }
  set.resize(Y_SortRangeSet(set.data(), set.size(), 1, highest));
  // A set begins and ends with an id, never with the mark, so its two ends are the bounds.
  node.eval.bounds = {.high = set.back(), .low = set.front()};
  node.state.Emplace<IdSetWalk>().ids = std::move(set);
  return true;
}

RecordId FindInSet(QueryNode& node, RecordId target, bool&) {
  if (node.eval.is_empty) return kNoRecord;
  // Cutting the target first lets a node for all records answer the target itself. Such a node has
  // no IdSetWalk, so it must return before the state is read.
  target = std::min(target, node.eval.root->highest_record);
  if (node.eval.is_all_records || target == kNoRecord) return target;
  IdSetWalk& set = node.state.As<IdSetWalk>();
  return Y_GetBackRangeNo(set.ids.data(), set.ids.size(), target, &set.walk);
}

}  // namespace

bool DocRangeNodeInit(QueryNode& node) {
  EvaluationPart& eval = node.eval;
  if (eval.is_empty) {
    NodeMakeEmpty(node);
    return true;
  }
  eval.type = QueryNodeType::kDocRange;
  eval.current = kBeforeFirstRecord;
  eval.estimate = kUnlimited;
  eval.is_prepared = true;
  // The highest record has to be known first, as it limits the ids that are read and the steps of
  // FindInSet.
  return FindHighestRecord(*eval.root) &&
         (eval.is_all_records || ReadComparedIds(node, eval.root->highest_record));
}

RecordId DocRangeNodeNext(QueryNode& node, bool& ok) { return OperatorNext<FindInSet>(node, ok); }

RecordId DocRangeNodeSeek(QueryNode& node, RecordId target, bool& ok) {
  return OperatorSeek<FindInSet>(node, target, ok);
}

}  // namespace kvo
