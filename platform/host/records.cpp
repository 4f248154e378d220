/*
 * Turns each record passed to the callback into a Record that owns its text and hit points, and
 * later answers questions about such copies. CollectRecord appends to the caller's vector; the
 * name functions then ask the catalog by the ids kept in the heads, so a name is looked up when it
 * is shown, not when the record is copied.
 */
#include "records.h"

#include <algorithm>
#include <numeric>
#include <span>

#include "refusal.h"

namespace host {
namespace {

constexpr const char* kWordColumns[] = {"word", "records", "occurrences", "attribute"};

std::string_view DeliveredText(const ResultFetchColumn& column) {
  if (column.text == nullptr) return {};
  // Without a positive length the text runs to its terminating zero.
  if (column.length <= 0) return column.text;
  std::string_view text(column.text, static_cast<size_t>(column.length));
  // The length may count a terminating zero: "abc" with length 4 loses its last byte here, while
  // binary data keeps every byte.
  if (!IsBinary(column) && text.back() == '\0') text.remove_suffix(1);
  return text;
}

Record Copy(const ResultFetchRecord& delivered) {
  Record record{delivered, {}};
  record.head.columns = nullptr;
  for (const ResultFetchColumn& column :
       std::span(delivered.columns, static_cast<size_t>(delivered.column_count))) {
    // Text and points are copied from the delivered column before the pointers in the copied head
    // are cleared.
    RecordColumn& copy = record.columns.emplace_back(
        RecordColumn{column,
                     std::string(DeliveredText(column)),
                     {column.points, column.points + column.point_count}});
    copy.head.text = nullptr;
    copy.head.points = nullptr;
    copy.head.sub_items = nullptr;
  }
  return record;
}

}  // namespace

bool IsBinary(const ResultFetchColumn& column) {
  return column.type[0] == 'B' || column.format > YKS_FORMAT_XML;
}

int Y_CALLBACK CollectRecord(void* records, const ResultFetchRecord* record) {
  return CallbackOutcome(
      [&] { static_cast<std::vector<Record>*>(records)->push_back(Copy(*record)); });
}

std::string DatabaseName(const Record& record) {
  tagYKS_DatabaseDict database;
  const uint32_t id = record.head.database;
  return id != 0 && YKF_GetDatabaseDict(id, nullptr, nullptr, &database) ? database.name : "";
}

std::string ColumnName(const Record& record, const RecordColumn& column) {
  const uint32_t id = column.head.requested_id;
  // Records of database 0 take their names from the fixed list, ids 1 to 4. Id 0 wraps to the
  // largest uint32_t and so fails the same bounds test.
  if (record.head.database == 0)
    return id - 1 < std::size(kWordColumns) ? kWordColumns[id - 1] : "";
  tagYKS_ColumnDict found;
  const bool exists = record.head.view != 0
                          ? YKF_GetViewColumnDict(record.head.view, id, nullptr, &found)
                          : YKF_GetColumnDict(record.head.database, id, nullptr, &found);
  return exists ? found.name : "";
}

std::string_view CoveredText(const RecordColumn& column, const tagYKU_HitPoint& point) {
  // substr throws for an offset past the end, so the offset is clamped; a length that reaches too
  // far is cut by substr itself.
  const size_t offset = std::min<size_t>(point.bytes.offset, column.text.size());
  return std::string_view(column.text).substr(offset, point.bytes.length);
}

std::vector<uint32_t> PositionRange(uint32_t first, size_t count) {
  std::vector<uint32_t> positions(count);
  std::iota(positions.begin(), positions.end(), first);
  return positions;
}

}  // namespace host
