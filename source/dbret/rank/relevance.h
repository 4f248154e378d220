// The score of a record, by the request's ranking mode.
#pragma once

#include "rank/ranker.h"

namespace kvo {

// A failure to read the record's weights is recorded in the root.
float RecordRelevanceScore(Ranker& ranker);

// The same where the query is one word, or an OR or AND of words of one column, and each word's
// count is known from its posting, in the ranking modes that go by counts alone and with nothing
// that goes by places. What does not change from record to record is settled once; each score is
// then the one that the general path gives, bit for bit. `present` are the numbers, in ascending
// order, of the words that stand on the record.
void PostedWordsPrepare(Ranker& ranker, std::span<const QueryNode* const> words);
float PostedWordsScore(Ranker& ranker, std::span<const uint32_t> present);

// The weight with which a term or phrase counts; 0: it does not.
float RowWeight(const Ranker& ranker, const NodeTableRow& row);

}  // namespace kvo
