// The places from which a word request takes its words. Each ends, as if it had failed, when the
// list is full.
#pragma once

#include "request/word_list.h"

namespace kvo {

// The index words of a column that stand in a relation to a term, which is in the database's
// character set.
bool WordColumnWalk(const SearchContext& context, const tagYKS_ColumnDict& column,
                    Relation relation, const QueryNode& term, WordList& list);

// The words of a database that is a lexicon.
bool WordLexiconWalk(const SearchContext& context, const QueryNode& term, WordList& list);

// What a dictionary relates to the operand of the query, which is a dictionary function. It starts
// the list, in the dictionary's character set.
bool WordDictionaryWalk(QueryTree& query, WordList& list);

// The values of a column in the records that match the query and the view's filter. The plan's
// `deliver_ids` and its argument are set for that.
bool WordValuesWalk(SearchPlan& plan, SearchContext& context, const tagYKS_ColumnDict& column,
                    WordList& list);

}  // namespace kvo
