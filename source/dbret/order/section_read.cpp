/*
 * Reads the hits of a section in batches, looks columns up by name, and fetches column values for
 * a batch's ids. A ColumnReader has to be opened before ColumnRead is called with it, and both
 * take column 0 to mean a column without values. The walk knows nothing of columns: its visitor
 * passes a batch's ids on to the reader.
 */
#include "order/section_read.h"

#include <algorithm>

namespace kvo {

bool SectionWalk(HistHandle& history, const HistDatabaseRecord& section, bool with_weights,
                 Watch& watch, const std::function<bool(const RecordBatch&)>& visit) {
  HistCursor cursor{history, section};
  std::array<RecordId, kBatchRecords> ids;
  std::vector<HistTriple> triples(with_weights ? kBatchRecords : 0);
  for (uint32_t index = 0; index < section.hit_count;) {
    if (MustStop(watch)) return false;
    const size_t wanted = std::min<size_t>(kBatchRecords, section.hit_count - index);
    const std::optional<size_t> count =
        with_weights ? HistCursorRead(cursor, index, std::span(triples).first(wanted), true)
                     : HistCursorReadIds(cursor, index, std::span(ids).first(wanted));
    if (!count) return false;
    // Ends the walk as a success, though fewer than `hit_count` records were seen; going on would
    // never advance `index`.
    if (*count == 0) break;

    // The batch only views the two arrays, so ids filled in below show through it, and a visitor
    // must copy what it keeps beyond its call.
    const RecordBatch batch{index, std::span(ids).first(*count),
                            std::span(triples).first(with_weights ? *count : 0)};
    for (size_t i = 0; i < batch.triples.size(); ++i) ids[i] = triples[i].record;
    if (!visit(batch)) return false;
    index += static_cast<uint32_t>(*count);
  }
  return true;
}

bool FindColumn(const ColumnSource& source, std::string_view name, bool may_be_missing,
                tagYKS_ColumnDict& column) {
  if (LookUpColumn(source, 0, name, column)) return true;
  if (!may_be_missing || LastError() != ErrorCode::kNoColumn) return false;
  Y_ClearError();
  column = {};
  return true;
}

bool ColumnReaderOpen(ColumnReader& reader, uint32_t database, std::vector<uint32_t> columns) {
  // Sorting brings equal ids together, as std::unique needs: {7, 0, 3, 7} becomes {3, 7}.
  std::erase(columns, 0u);
  std::sort(columns.begin(), columns.end());
  columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
  reader.data.reset(YKF_OpenDBData(database));
  if (reader.data && !columns.empty()) reader.cached = CacheDataOpen(*reader.data, columns);
  return reader.data != nullptr;
}

bool ColumnRead(ColumnReader& reader, uint32_t column, std::span<const RecordId> ids,
                std::span<tagYKS_DATAValue> values) {
  values = values.first(ids.size());
  if (column != 0) return CacheDataRead(reader.cached.get(), *reader.data, column, ids, values);
  std::fill(values.begin(), values.end(), tagYKS_DATAValue{});
  return true;
}

}  // namespace kvo
