// The score of a record, by the request's ranking mode.
#pragma once

#include "rank/ranker.h"

namespace kvo {

// A failure to read the record's weights is recorded in the root.
float RecordRelevanceScore(Ranker& ranker);

// The same for a record that matches through one word, whose count its posting tells, in the
// ranking modes that go by counts alone and with nothing that goes by places. What does not change
// from record to record is settled once, after the word has been found on the first record; the
// score is then the one that the general path gives, bit for bit.
void LoneWordPrepare(Ranker& ranker);
float LoneWordScore(Ranker& ranker);

// The weight with which a term or phrase counts; 0: it does not.
float RowWeight(const Ranker& ranker, const NodeTableRow& row);

}  // namespace kvo
