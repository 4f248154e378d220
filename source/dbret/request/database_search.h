// The search of one database.
#pragma once

#include <optional>

#include "compile/search_context.h"

namespace kvo {

struct SearchCounts {
  uint32_t hits = 0;
  uint32_t delivered = 0;
  uint32_t positions = 0;
  bool is_cached = false;  // the section was evaluated now and stored in the cache
};

// The plan's query and the view's filter as one tree in the database's character set.
std::optional<QueryTree> DatabaseQueryTree(const SearchContext& context);

// Searches the context's database and adds its section to the result that the history is building.
std::optional<SearchCounts> DatabaseSearchRun(SearchContext& context);

}  // namespace kvo
