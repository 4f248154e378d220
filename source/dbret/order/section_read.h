// Reading a section's records, and their column values, a batch at a time.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "base/column.h"
#include "cache/record_data.h"
#include "history/cursor.h"

namespace kvo {

// Small enough for a batch's ids and values to stay in the processor's first cache, and for the
// time limit and the host's interrupt to be looked at every so many records of a long pass.
inline constexpr size_t kBatchRecords = 256;

struct RecordBatch {
  uint32_t index = 0;  // of its first record in the section
  std::span<const RecordId> ids;
  std::span<const HistTriple> triples;  // the same records, when their weights were asked for
};

// Hands all the records of a section to `visit`, and looks at the watch before each batch.
bool SectionWalk(HistHandle& history, const HistDatabaseRecord& section, bool with_weights,
                 Watch& watch, const std::function<bool(const RecordBatch&)>& visit);

// RunJobs for work that fails as a whole when one job does.
inline bool RunAllJobs(tagHYTGROUP* group, Watch& watch, size_t count,
                       const std::function<bool(size_t job)>& work) {
  return RunJobs(group, watch, count, work, [](size_t, bool succeeded) { return succeeded; });
}

// Finds a column by name. Its id is 0 when a member of a view lacks it, and also when the source
// has no such column and it `may_be_missing`.
bool FindColumn(const ColumnSource& source, std::string_view name, bool may_be_missing,
                tagYKS_ColumnDict& column);

// An open database, for one thread.
struct ColumnReader {
  DataHandle data;
  std::shared_ptr<CacheDataHandle> cached;
};

// Column 0 may be among `columns`, and may be read: no record has a value in it.
bool ColumnReaderOpen(ColumnReader& reader, uint32_t database, std::vector<uint32_t> columns);
// Fills the first of `values`, one for each id. A record that is gone has no value.
bool ColumnRead(ColumnReader& reader, uint32_t column, std::span<const RecordId> ids,
                std::span<tagYKS_DATAValue> values);

// Whether a section's hits count towards an entry of the report.
inline bool SectionBelongsTo(const HistDatabaseRecord& section, const ReportDatabaseEntry& entry) {
  return section.view == entry.view && (entry.view != 0 || section.database == entry.database);
}

}  // namespace kvo
