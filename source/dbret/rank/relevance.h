// The score of a record, by the request's ranking mode.
#pragma once

#include "rank/ranker.h"

namespace kvo {

// A failure to read the record's weights is recorded in the root.
float RecordRelevanceScore(Ranker& ranker);

// The weight with which a term or phrase counts; 0: it does not.
float RowWeight(const Ranker& ranker, const NodeTableRow& row);

}  // namespace kvo
