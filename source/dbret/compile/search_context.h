// What one request asks for, and which database it has come to.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/column.h"
#include "base/watch.h"
#include "kvosearch.h"
#include "syntax/query_node.h"
#include "syntax/statistics_expr.h"

namespace kvo {

struct HistHandle;

// What a comparison on a column that the database lacks stands for.
enum class MissingColumn : uint8_t {
  kFails,
  kIgnored,         // "$IGNORE": every record
  kAllText,         // "$DUMMY": its value, in all the text columns
  kDefaultColumns,  // "$DEFAULT": its value, where a term without a column is searched
  kMatchesNothing,  // "$ZERO"
  kOtherColumn,     // its value, in `fallback_column`
};

// What is kept of each record that matches.
enum class Harvest : uint8_t {
  kIds,
  kWeights,  // and the query's words, by which hits are found again at delivery
  kWeightsAndHits,
};

// The request, checked and compiled. It is the same for every database and thread.
struct SearchPlan {
  // The request as the engine settled it; the plain option words are read from here. Its texts
  // are the caller's. A word request fills in the user and leaves the rest 0.
  tagYKS_RetrieveDBRec request{};
  tagYKS_UserDict user{};
  bool lists_words = false;

  QueryTree query;
  std::unique_ptr<AggregateNode> statistics;
  std::string columns;  // the request's column list joined by ',', or "*"; empty: the default
  MissingColumn missing_column = MissingColumn::kFails;
  std::string fallback_column;

  std::string sort_keys;                           // upper case, joined by ';'
  bool sorts_newest_first = false;                 // the keys are "LIFO"
  std::optional<tagYKS_SortDBRec> in_search_sort;  // keep the best `top` while searching
  Harvest harvest = Harvest::kWeightsAndHits;

  bool is_incremental = false;  // find the newest records now and more as they are read
  uint32_t wanted_count = 0;    // how many that is
  uint32_t result_limit = kUnlimited;
  uint32_t catalog_stamp = 0;
  // The files that the request may keep open at the same time: the process's share when requests
  // run side by side on thread groups.
  uint32_t open_file_limit = 0;

  mutable Watch watch;
};

// The search of one database, on one thread.
struct SearchContext {
  const SearchPlan& plan;
  HistHandle* history = nullptr;  // the request's; null when the ids go to the host instead

  tagYKS_DatabaseDict database{};
  const tagYKS_ViewDict* view = nullptr;  // through which the database is searched
  const QueryTree* view_filter = nullptr;
  ColumnSource source{};  // the same, with the user's rights
  uint16_t sequence = 0;  // the database's place in the request, from 1
  tagYKS_LEXENV lexer{};

  // A dictionary function may name another dictionary, which then holds for later terms.
  std::string thesaurus{};
  std::string synonyms{};
  std::string antonyms{};
};

inline bool HasSwitch(const SearchContext& context, uint32_t bit) {
  return (context.plan.request.switches & bit) != 0;
}

// True, with the reason as the last error, when the search must stop.
inline bool QueryCheckInterrupt(const SearchContext& context) {
  return MustStop(context.plan.watch);
}

}  // namespace kvo
