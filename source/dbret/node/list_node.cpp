/*
 * Merges the records of several prepared nodes into one descending list in memory, and then serves
 * that list as a node of its own. RecordListGather drives the operands through a heap, highest
 * record first, and copies their hits before moving them on. Entries and hits lie in two separate
 * sequences, an entry naming its range of hits. Stepping and seeking touch the entries alone;
 * ListNodeCheck copies the hits out when a parent asks for them.
 */
#include "node/list_node.h"

#include <algorithm>
#include <vector>

#include "compile/prepare.h"
#include "node/node_types.h"
#include "node/operands.h"

namespace kvo {
namespace {

constexpr size_t kRecordBlockSize = 64 * 1024;
constexpr size_t kPositionBlockSize = 8 * 1024;
constexpr size_t kRecordsPerPoll = 4096;

// An array that grows by blocks from one of the query's pools, and gives them back when it goes.
template <typename T, QueryPool kPool, size_t kBlockSize>
class PoolSequence {
 public:
  PoolSequence() = default;
  ~PoolSequence() {
    // `root_` is null until the first Append, but until then there are no blocks to give back
    // either.
    for (T* block : blocks_) QueryPoolReuse(*root_, kPool, block);
  }
  // A copy would give the same blocks back to the pool a second time.
  PoolSequence(const PoolSequence&) = delete;
  PoolSequence& operator=(const PoolSequence&) = delete;

  uint32_t size() const { return size_; }
  const T& operator[](uint32_t at) const { return blocks_[at / kPerBlock][at % kPerBlock]; }

  void Append(RootQueryContext& root, const T& item) {
    root_ = &root;
    // Also true for the very first item, so an empty sequence holds no block.
    if (size_ % kPerBlock == 0) {
      blocks_.push_back(static_cast<T*>(QueryPoolAllot(root, kPool, kBlockSize)));
    }
    // The item is assigned into raw pool memory and never destroyed, so T has to be plain data.
    blocks_.back()[size_++ % kPerBlock] = item;
  }

 private:
  static constexpr uint32_t kPerBlock = kBlockSize / sizeof(T);

  RootQueryContext* root_ = nullptr;
  std::vector<T*> blocks_;
  uint32_t size_ = 0;
};

struct ListEntry {
  RecordId record = kNoRecord;
  uint32_t first_hit = 0;
  uint32_t hit_count = 0;
  uint8_t weight_byte = 0;
};

struct RecordList {
  PoolSequence<ListEntry, QueryPool::kRecordBlocks, kRecordBlockSize> entries;  // descending
  PoolSequence<NodeHit, QueryPool::kPositionBlocks, kPositionBlockSize> hits;
  uint32_t next = 0;  // the entry after the one that the node stands on
};

// What the operands have on one record.
struct RecordMatch {
  uint32_t operand_count = 0;
  uint8_t weight_byte = 0;
  std::vector<NodeHit> hits;
};

void AddOperand(RecordMatch& match, QueryNode& operand) {
  // The check comes first because it is what builds the operand's hits. An operand that passes
  // counts even when it has no valid hits to add.
  if (!NodeCheck(operand, true, true)) return;
  ++match.operand_count;
  const NodeHitList* list = operand.eval.hits;
  if (list == nullptr || !list->is_valid || list->record != operand.eval.current) return;
  match.weight_byte = list->weight_byte;
  match.hits.insert(match.hits.end(), list->hits.begin(), list->hits.end());
}

// Takes the operands that stand on the highest record, and moves them on.
bool TakeTopRecord(NodeHeap& heap, RecordMatch& match) {
  const RecordId record = heap.items.front().record;
  match.operand_count = 0;
  match.hits.clear();
  bool ok = true;
  while (ok && !heap.items.empty() && heap.items.front().record == record) {
    StandingNode& top = heap.items.front();
    // Operands that have not started yet are just moved to their first record. The count then
    // stays 0, and RecordListGather enters nothing. For the others the hits must be copied before
    // NodeNext, which leaves the record.
    if (record != kBeforeFirstRecord) AddOperand(match, *top.node);
    top.record = NodeNext(*top.node, ok);
    top.record == kNoRecord ? heap.Pop() : heap.SiftDown();
  }
  return ok;
}

void AppendRecord(RootQueryContext& root, RecordList& list, RecordId record, RecordMatch& match) {
  // The hits of a single operand are taken as already in order; those of several were appended one
  // list after another.
  if (match.operand_count > 1) {
    std::sort(match.hits.begin(), match.hits.end(), [](const NodeHit& a, const NodeHit& b) {
      return std::pair(PlaceOf(a), a.row) < std::pair(PlaceOf(b), b.row);
    });
  }
  const auto hit_count = static_cast<uint32_t>(match.hits.size());
  // The entry goes in before its hits, so the present size of `hits` is the index of its first
  // one. With 10 hits stored and 3 to come, it names 10 to 12.
  list.entries.Append(root, {record, list.hits.size(), hit_count, match.weight_byte});
  for (const NodeHit& hit : match.hits) list.hits.Append(root, hit);
}

// The first entry from `list.next` on that is at or below `target`. It is mostly near.
uint32_t FindEntry(const RecordList& list, RecordId target) {
  // Doubles its step until it reaches the target, then halves the gap. For records 90, 80, 70, 60,
  // 50 and target 55, `high` goes 0, 1, 3, 5 and `low` ends at 4, the entry 50. Everything before
  // `low` is above the target, and `high` never passes the end.
  uint32_t low = list.next;
  uint32_t high = low;
  for (uint32_t step = 1; high < list.entries.size() && list.entries[high].record > target;
       step *= 2) {
    low = high + 1;
    high += std::min(step, list.entries.size() - high);
  }
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (list.entries[middle].record > target) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

RecordId FindInList(QueryNode& node, RecordId target, bool&) {
  RecordList& list = node.state.As<RecordList>();
  const uint32_t at = FindEntry(list, target);
  if (at == list.entries.size()) return kNoRecord;
  // The next search starts behind this entry, so the node can only move down, and ListNodeCheck
  // finds the current entry at `next - 1`.
  list.next = at + 1;
  const ListEntry& entry = list.entries[at];
  NodeHitList& hits = *node.eval.hits;
  hits.record = entry.record;
  hits.is_valid = false;
  hits.weight_byte = entry.weight_byte;
  hits.frequency = entry.hit_count;
  return entry.record;
}

}  // namespace

bool RecordListGather(QueryNode& node, std::span<QueryNode* const> operands) {
  RootQueryContext& root = *node.eval.root;
  NodeHeap heap;
  for (QueryNode* operand : operands) heap.Push({.node = operand});
  RecordList& list = node.state.Emplace<RecordList>();
  RecordMatch match;
  for (size_t records = 0; !heap.items.empty(); ++records) {
    if (records % kRecordsPerPoll == 0 && QueryCheckInterrupt(root.search)) return false;
    const RecordId record = heap.items.front().record;
    // A failed NodeCheck merely refuses its record and leaves the error in the root. Without the
    // second test the list would silently lack that record.
    if (!TakeTopRecord(heap, match) || root.error) return Fail(root.error);
    if (match.operand_count != 0) AppendRecord(root, list, record, match);
  }
  if (list.entries.size() == 0) {
    NodeMakeEmpty(node);
    return true;
  }

  EvaluationPart& eval = node.eval;
  eval.type = QueryNodeType::kRecordList;
  eval.unit_kind = eval.column->dict.unit_kind;
  eval.estimate = list.entries.size();
  // The entries descend, so the first is the upper bound and the last the lower one.
  eval.bounds = {list.entries[0].record, list.entries[list.entries.size() - 1].record};
  node.restrictions = {};
  NodeTableRegister(node);
  root.rows[eval.row].factor = root.rows[eval.row].weight;
  return true;
}

RecordId ListNodeNext(QueryNode& node, bool& ok) { return OperatorNext<FindInList>(node, ok); }

RecordId ListNodeSeek(QueryNode& node, RecordId target, bool& ok) {
  return OperatorSeek<FindInList>(node, target, ok);
}

bool ListNodeCheck(QueryNode& node, bool want_hits, bool in_position) {
  if (node.eval.current == kNoRecord) return false;
  NodeHitList& hits = *node.eval.hits;
  if (hits.is_valid || (!want_hits && !in_position)) return true;
  const RecordList& list = node.state.As<RecordList>();
  // The node must stand on a record here; before the first step `next` is 0 and there is no such
  // entry.
  const ListEntry& entry = list.entries[list.next - 1];
  hits.hits.resize(entry.hit_count);
  for (uint32_t i = 0; i < entry.hit_count; ++i) hits.hits[i] = list.hits[entry.first_hit + i];
  // A record without hits still matches, but its hit list stays invalid so that readers such as
  // AddOperand pass over it.
  hits.is_valid = entry.hit_count != 0;
  return true;
}

}  // namespace kvo
