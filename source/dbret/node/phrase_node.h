// Words that stand in a record at the distances that they have in the query.
#pragma once

#include <string>
#include <vector>

#include "node/node.h"

namespace kvo {

// Makes the node the phrase of at least two words, which are in order, still to be prepared, and
// have their `unit_offset` and `unit_length`. With `is_variable` a word may turn out to take
// another number of positions.
bool PhraseNodeOpen(QueryNode& node, std::vector<QueryNode*> words, std::string label,
                    bool is_variable);

// The positions that a word takes.
uint32_t WordLength(std::string_view word, const SearchContext& search);

}  // namespace kvo
