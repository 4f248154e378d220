// The words that a query found, kept in a section so that its records can be marked without hits.
#pragma once

#include "compile/root_context.h"
#include "history/section_form.h"

namespace kvo {

// The query has moved.
bool HistTermStringsWrite(const RootQueryContext& root, HistDatabaseRecord& record,
                          const File& file);
bool HistTermStringsRead(HistCursor& cursor, std::vector<HistTermGroup>& groups);

}  // namespace kvo
