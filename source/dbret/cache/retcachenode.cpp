// The cached-result node: the records of a sub-expression that an earlier query has found.
#include <algorithm>
#include <functional>

#include "cache/sections.h"
#include "compile/signature.h"
#include "node/node_types.h"
#include "store/cache_file.h"

namespace kvo {
namespace {

constexpr uint32_t kTriplesPerRead = 1024;

struct CachedResult {
  std::vector<RecordId> records;  // descending
  size_t next = 0;                // the first that the node has not passed
};

// The node has no hits and no weights to give, so the query must not need them.
bool IdsAreEnough(const QueryNode& node, const NodeSignature& signature) {
  return node.eval.root->search.plan.harvest == Harvest::kIds ||
         (node.eval.is_excluded && !signature.bears_on_weights);
}

// None when they are not to be had.
std::vector<RecordId> LoadRecords(const SearchContext& context, const Digest& signature) {
  std::shared_ptr<MemFile> section = CacheSectionFind(context, &signature);
  if (!section) return {};
  const File file = MemFileOpen(std::move(section));
  HistDatabaseRecord record;
  if (!FileRead(file, 0, record) || record.database != context.database.id) return {};

  std::vector<RecordId> records;
  std::vector<HistTriple> triples;
  for (uint32_t done = 0; done < record.triple_count; done += kTriplesPerRead) {
    if (!FileReadVector(file, record.ids_offset + uint64_t{done} * sizeof(HistTriple),
                        std::min(kTriplesPerRead, record.triple_count - done), triples)) {
      return {};
    }
    for (const HistTriple& triple : triples) records.push_back(triple.record);
  }
  // A search for the best records leaves them by weight.
  if (!std::is_sorted(records.begin(), records.end(), std::greater())) {
    std::sort(records.begin(), records.end(), std::greater());
  }
  return records;
}

}  // namespace

bool CacheNodePrepare(QueryNode& node) {
  const RootQueryContext& root = *node.eval.root;
  const auto found = root.signatures->operands.find(&node);
  // A node that has been given a column is no longer what was signed.
  if (found == root.signatures->operands.end() || node.eval.column != nullptr ||
      !IdsAreEnough(node, found->second)) {
    return false;
  }
  std::vector<RecordId> records =
      Quietly([&] { return LoadRecords(root.search, found->second.digest); });
  if (records.empty()) return false;

  node.eval.type = QueryNodeType::kCachedResult;
  node.eval.estimate = static_cast<uint32_t>(records.size());
  node.eval.bounds = {.high = records.front(), .low = records.back()};
  node.children.clear();
  node.left = node.right = nullptr;
  node.restrictions = {};
  node.state.Emplace<CachedResult>().records = std::move(records);
  return true;
}

RecordId CacheNodeNext(QueryNode& node, bool&) {
  CachedResult& result = node.state.As<CachedResult>();
  return node.eval.current =
             result.next < result.records.size() ? result.records[result.next++] : kNoRecord;
}

RecordId CacheNodeSeek(QueryNode& node, RecordId target, bool& ok) {
  if (node.eval.current <= target && node.eval.current != kBeforeFirstRecord) {
    return node.eval.current;
  }
  CachedResult& result = node.state.As<CachedResult>();
  // Most seeks are short, so the stretch to search doubles from where the node stands.
  const std::span rest = std::span(result.records).subspan(result.next);
  size_t reach = 1;
  while (reach < rest.size() && rest[reach - 1] > target) reach *= 2;
  const std::span stretch = rest.first(std::min(reach, rest.size()));
  result.next += static_cast<size_t>(
      std::lower_bound(stretch.begin(), stretch.end(), target, std::greater()) - stretch.begin());
  return CacheNodeNext(node, ok);
}

}  // namespace kvo
