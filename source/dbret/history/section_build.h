// Running a query over a database into a section, in one of four forms. Each builder is given the
// section's file, with `record` at its start, and fills in the record; the caller writes it again.
// Without a history the file is null and the ids go to the request's callback.
#pragma once

#include <vector>

#include "compile/root_context.h"
#include "history/stored.h"
#include "store/file.h"

namespace kvo {

// A plain list of the prepared query's records. For a sort during the search `triples` receives
// them too: all, or only the best when the sort is by relevance alone.
bool HistResultSetBuild(RootQueryContext& root, HistDatabaseRecord& record, const File& file,
                        std::vector<HistTriple>& triples);

// An index object: a note of the prepared term, whose records are listed when they are read.
bool HistIndexRecordBuild(RootQueryContext& root, const QueryNode& term, HistDatabaseRecord& record,
                          const File& file);

// All the records of the database.
bool HistDataSetCompress(const SearchContext& context, HistDatabaseRecord& record,
                         const File& file);

// The first pass of an incremental section; it compiles `root.tree` as far as it needs to.
bool HistSectBuild(RootQueryContext& root, HistDatabaseRecord& record, const File& file);
// A later pass, with the query rebuilt, which finds at least `missing` records if there are so
// many.
bool HistSectResume(RootQueryContext& root, HistDatabaseRecord& record, const File& file,
                    uint32_t missing);

}  // namespace kvo
