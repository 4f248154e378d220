#include "compile/root_context.h"

#include <algorithm>
#include <memory>
#include <string>

namespace kvo {
namespace {

constexpr uint64_t kBytesPerMegabyteOfMachine = 512 * 1024;
constexpr uint64_t kLeastLimit = 0x40000000;
constexpr uint64_t kGreatestLimit = 0xFFFFFFFF;

constexpr size_t kPoolBlockSize = 64 * 1024;
constexpr size_t kIndexObjectsPerBlock = 128;

QueryPools::Pool& PoolOf(RootQueryContext& root, QueryPool pool) {
  return root.memory.pools[static_cast<size_t>(pool)];
}

// A pool whose allotments are given back holds only one size, which its first allotment tells.
tagHYMPOOL* BuildPool(QueryPool pool, size_t size, size_t& total) {
  switch (pool) {
    case QueryPool::kIndexObjects:
      return Y_MemPoolBuild(size, size * kIndexObjectsPerBlock, &total);
    case QueryPool::kRecordBlocks:
    case QueryPool::kPositionBlocks:
      return Y_MemPoolBuild(size, kPoolBlockSize, &total);
    case QueryPool::kNodes:
    case QueryPool::kTermLists:
      break;
  }
  return Y_MemPoolBuild(1, kPoolBlockSize, &total);
}

void UnwindWhenOverLimit(const QueryPools& memory) {
  uint64_t in_use = memory.charged;
  for (const QueryPools::Pool& pool : memory.pools) in_use += pool.bytes;
  if (memory.limit == 0 || in_use <= memory.limit) return;
  Fail(ErrorCode::kQueryMemoryLimit, "Total PoolSize " + std::to_string(in_use));
  throw MemoryRefused{};
}

void ReleaseState(QueryNode& node) {
  node.state.Reset();
  node.eval.attributes.reset();
}

}  // namespace

RootQueryContext::RootQueryContext(SearchContext& context) : search(context) {
  memory.limit =
      std::clamp(Y_MemDetect() * kBytesPerMegabyteOfMachine, kLeastLimit, kGreatestLimit);
}

RootQueryContext::~RootQueryContext() {
  for (QueryNode& node : tree.nodes) ReleaseState(node);
  for (QueryNode* clone : clones) ReleaseState(*clone);
  for (QueryNode* clone : clones) std::destroy_at(clone);
}

void* QueryPoolAllot(RootQueryContext& root, QueryPool pool, size_t size) {
  UnwindWhenOverLimit(root.memory);
  QueryPools::Pool& chosen = PoolOf(root, pool);
  if (!chosen.handle) chosen.handle.reset(OrUnwind(BuildPool(pool, size, chosen.bytes)));
  return OrUnwind(Y_MemPoolAllot(chosen.handle.get(), size, 1));
}

void QueryPoolReuse(RootQueryContext& root, QueryPool pool, void* block) {
  if (block != nullptr) Y_MemPoolReuse(PoolOf(root, pool).handle.get(), block);
}

void QueryPoolClose(RootQueryContext& root, QueryPool pool) {
  PoolOf(root, pool).handle.reset();
  PoolOf(root, pool).bytes = 0;
}

void QueryMemoryCharge(RootQueryContext& root, uint64_t size) {
  UnwindWhenOverLimit(root.memory);
  root.memory.charged += size;
}

}  // namespace kvo
