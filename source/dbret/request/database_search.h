// The search of one database.
#pragma once

#include <optional>

#include "compile/search_context.h"
#include "history/rethistkit.h"

namespace kvo {

struct SearchCounts {
  uint32_t hits = 0;
  uint32_t delivered = 0;
  uint32_t positions = 0;
  bool is_cached = false;  // the section was evaluated now and stored in the cache
};

// The plan's query and the view's filter as one tree in the database's character set.
std::optional<QueryTree> DatabaseQueryTree(const SearchContext& context);

// A database's part of the result, built but not yet added to it.
struct BuiltSection {
  HistDatabaseRecord record;
  SearchCounts counts;
  std::shared_ptr<SortWork> best;  // its records, for a sort during the search
};

// Searches the context's database. `hits_before` are those of the databases before it, which count
// against the result limit. Several threads may do this for one history.
std::optional<BuiltSection> DatabaseSectionBuild(SearchContext& context, uint32_t hits_before);
bool SectionRecordAdd(HistHandle& history, BuiltSection& section);
// Deletes the file of a section that will not be added.
void SectionDiscard(const HistHandle& history, uint16_t section);

// Searches the context's database and adds its section to the result that the history is building.
std::optional<SearchCounts> DatabaseSearchRun(SearchContext& context);

}  // namespace kvo
