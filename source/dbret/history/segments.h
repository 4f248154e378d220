// The section of an incremental search, which gains a segment with every pass. Its records count
// from the newest down, though each segment lists its own in ascending order.
#pragma once

#include <vector>

#include "history/stored.h"
#include "store/file.h"

namespace kvo {

struct HistSegment {
  std::vector<HistTriple> triples;
  std::vector<uint32_t> hit_sizes;  // one for each triple, or none
  std::vector<uint16_t> hit_values;
};

// Adds a segment after those that hold the record's `hit_count`, and raises that.
bool HistSegmentAppend(const File& file, HistDatabaseRecord& record, const HistSegment& segment);

}  // namespace kvo
