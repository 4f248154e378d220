// Everything that one query owns while it runs on one database.
#pragma once

#include <array>
#include <deque>
#include <span>
#include <type_traits>
#include <vector>

#include "base/guards.h"
#include "compile/heaps.h"
#include "compile/hits.h"
#include "compile/search_context.h"

namespace kvo {

// A column that the query uses.
struct ColumnSlot {
  tagYKS_ColumnDict dict{};
  uint32_t number = 0;  // its place among the slots
  IndexHandle index;    // once ColumnIndexOpen has opened it
  // The highest weight that a comparison gave it, for ranking by column.
  uint32_t comparison_weight = 0;
};

struct WeightedColumn {
  tagYKS_ColumnDict dict{};  // with id 0, a column that this database lacks: nothing matches there
  uint32_t weight = 1;
};

// Columns in which one expression is searched.
struct ColumnList {
  std::vector<WeightedColumn> columns;
  char combiner = '+';            // '+', '*', '-' or '^', as in a query
  bool spreads_operands = false;  // each operand may match in another of them
};

enum class QueryPool : uint8_t {
  kIndexObjects,
  kNodes,
  kRecordBlocks,
  kPositionBlocks,
  kTermLists
};

// The query's memory, under one limit.
struct QueryPools {
  struct Pool {
    size_t bytes = 0;  // kept up to date by the kit
    MemoryPool handle;
  };
  std::array<Pool, 5> pools;
  uint64_t charged = 0;  // bytes that grow with the query but lie outside the pools
  uint64_t limit = 0;
};

// What the evaluation loop and the LIKE nodes tell each other.
struct LikeExchange {
  // From the loop.
  uint32_t percentage = 0;      // of its words that a LIKE must find; 0: as the query says
  uint32_t adaptive_limit = 0;  // only so many best records are wanted; 0: all
  RecordId last_accepted = kNoRecord;
  // From the nodes and the score.
  uint32_t completeness = 0;  // of the last record: 100 with all words, 101 with them together
  uint32_t node_count = 0;
  uint32_t saturated_count = 0;  // nodes for which no later record can be among the best
  uint32_t character_total = 0;  // of the longest LIKE text
  bool stays_exact = false;      // under an XOR, a LIKE that asked for more would add records
};

struct CognateDict;
struct NodeSignatures;

struct RootQueryContext {
  explicit RootQueryContext(SearchContext& context);
  // Tears down in order: the nodes' states, then the indexes, then the pools.
  ~RootQueryContext();
  RootQueryContext(const RootQueryContext&) = delete;
  RootQueryContext& operator=(const RootQueryContext&) = delete;

  SearchContext& search;
  QueryPools memory;

  std::deque<ColumnSlot> slots;
  uint32_t default_column = 0;           // the query's own: its words always count
  ColumnList request_columns;            // where a term without a column is searched
  bool compares_default_column = false;  // a weighted comparison names that column
  bool compares_other_column = false;    // one names another

  QueryTree tree;                  // this database's copy of the query
  std::vector<QueryNode*> clones;  // the nodes made since, in the node pool
  bool is_set_up = false;
  bool is_prepared = false;

  std::deque<NodeTableRow> rows;  // row 0 is never given out
  HitHeap workspace;              // for one Check at a time
  LikeExchange like;
  RecordId highest_record = kNoRecord;  // of the database, once a node has asked
  SavedError error;                     // the first that evaluation met

  std::vector<std::shared_ptr<CognateDict>> dictionaries;  // opened for variants
  std::shared_ptr<NodeSignatures> signatures;              // while the cache runs
};

// Zeroed memory that lives until its pool is closed or it is given back. The allotment after the
// one that passes the limit unwinds with kQueryMemoryLimit.
void* QueryPoolAllot(RootQueryContext& root, QueryPool pool, size_t size);
void QueryPoolReuse(RootQueryContext& root, QueryPool pool, void* block);
void QueryPoolClose(RootQueryContext& root, QueryPool pool);
// Counts memory from elsewhere against the same limit, for as long as the query lasts.
void QueryMemoryCharge(RootQueryContext& root, uint64_t size);

template <typename T>
std::span<T> QueryPoolArray(RootQueryContext& root, QueryPool pool, size_t count) {
  static_assert(std::is_trivially_destructible_v<T>);
  return {static_cast<T*>(QueryPoolAllot(root, pool, count * sizeof(T))), count};
}

}  // namespace kvo
