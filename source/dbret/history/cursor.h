// Walking a stored result in stored order, and giving it a new delivered order.
//
// A stored position counts from 1 through the result's sections in turn. The delivered order is a
// list of stored positions.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/column.h"
#include "base/watch.h"
#include "history/rethistkit.h"

namespace kvo {

// The result's sections in stored order. `hit_count` is the number of records that each holds.
// Call it before threads share the handle.
std::optional<std::vector<HistDatabaseRecord>> HistRecordsLoad(HistHandle& handle);

// The source of a section's columns, for the user whose history it is.
ColumnSource HistSectionSource(const HistHandle& handle, const HistDatabaseRecord& record);

struct HistCursorState;

// Reads one section. Each thread has its own cursor.
struct HistCursor {
  HistHandle& handle;
  HistDatabaseRecord record;
  std::shared_ptr<HistCursorState> state{};
};

// Both fill `out` from the section's record `index` (from 0) on, as far as it has records, and
// answer how many. Reading on from where the last call ended is fast. Ids alone are cheaper: an
// index object gives them straight from the index.
std::optional<size_t> HistCursorReadIds(HistCursor& cursor, uint32_t index,
                                        std::span<RecordId> out);
// The weights are final; 0 in a section without any. A negative one marks one of the strongest
// records of an incremental pass, which a sort by date puts first; without `keeps_marks` none is.
std::optional<size_t> HistCursorRead(HistCursor& cursor, uint32_t index, std::span<HistTriple> out,
                                     bool keeps_marks);
// Whether the section has its ids in ascending order, and reads them as fast from anywhere.
bool HistCursorSeeksFreely(const HistCursor& cursor);

// Works out the weights that the result, or one of its sections, has not needed yet, so that the
// entry has the highest. Threads may each take a section.
bool HistResultLoad(HistHandle& handle, const HistDatabaseRecord* section, Watch& watch);
// Whether some section's weights are made only as its records are read, as an index object's are.
// Neither word of the entry tells: both are set for a result of such sections alone.
bool HistWeightsArePending(std::span<const HistDatabaseRecord> sections);

// A new delivered order is gathered beside the old one, which holds until HistHandleFlush.
// Writes stored positions at `index` (from 0) of the new order. Any thread may.
bool HistStepAppendIds(HistHandle& handle, std::span<const uint32_t> positions, uint32_t index);
// Makes the first `count` of them the delivered order.
void HistOrderAdopt(HistHandle& handle, uint32_t count);
// Makes the stored order, or its reverse, the delivered one.
void HistOrderReset(HistHandle& handle, bool reversed);

}  // namespace kvo
