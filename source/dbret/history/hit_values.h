// The compact form in which a record's hits are stored: one group of 16-bit words for each column.
#pragma once

#include <span>
#include <vector>

#include "history/range_read.h"
#include "rank/doc_hits.h"

namespace kvo {

// Appends a record's groups to `values`, and answers the number of hits in them.
uint32_t HistHitsEncode(std::span<const ColumnHits> columns, std::vector<uint16_t>& values);
// Appends the hits of one record's groups.
bool HistHitsDecode(std::span<const uint16_t> values, std::vector<StoredHit>& hits);

}  // namespace kvo
