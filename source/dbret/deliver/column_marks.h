// Prepares one column of a fetched record: finds its text, marks its hits and shapes it.
#pragma once

#include <span>

#include "deliver/record_reader.h"
#include "history/range_read.h"

namespace kvo {

// What a result knows about the hits of one record: their places, or else the words to look for.
struct RecordHits {
  std::span<const StoredHit> stored;
  std::span<const HistTermGroup> terms;
  bool are_known = false;  // the result holds some, also when the trace mode reads none
};

// `trace` is the form that the points are to have.
bool ColumnPrepare(const tagYKS_RETResultGet& request, uint32_t trace, RecordReader& reader,
                   const RecordHits& hits, tagYKS_DATAColumn& value, PreparedColumn& column);

// Splits the delivered text of a column with more than one point of bytes at the end of its first
// line, its title: the points after it then count from there, and are flagged so.
void ColumnTitleSplit(const tagYKS_DATAColumn& value, PreparedColumn& column);

}  // namespace kvo
