// A sort request's list of keys, read but not yet bound to any database.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kvosearch.h"

namespace kvo {

struct SortKeyName {
  std::string text;    // as it was written, for prompts
  std::string column;  // empty: the key is the relevance
  bool ascending = true;
  bool may_be_missing = false;         // a database without the column has no values for it
  bool may_be_refused = false;         // a column that the user may not read has no values for it
  std::vector<int64_t> bucket_ages{};  // seconds before now; dates between two of them are equal

  bool IsRelevance() const { return column.empty(); }
};

struct SortSpec {
  std::vector<SortKeyName> keys;       // none: there is nothing to sort by
  std::vector<SortKeyName> modifiers;  // columns that change what the relevance key is
  bool is_lifo = false;
  bool uses_relevance = false;
  bool lower_case = false;
  std::optional<uint8_t> collation;  // a YKS_COLLATE_ mode; without one no text is collated
};

// Also sets the request's key count and relevance flag.
std::optional<SortSpec> SortSpecParse(tagYKS_SortDBRec& request);

// Checks a request's keys and sets its key count and relevance flag. Answers the number of keys, 0
// when there is nothing to sort by ("LIFO" included), or -1.
int SortSpecCheck(tagYKS_SortDBRec& request);

}  // namespace kvo
