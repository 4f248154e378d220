// Keeps the records that the engine delivers, which are its own only during the callback.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kvosearch.h"

namespace host {

// The pointers inside `head` are null, here and in Record.
struct RecordColumn {
  ResultFetchColumn head;
  std::string text;  // in the record's character set, without a terminating zero
  std::vector<tagYKU_HitPoint> points;
};

struct Record {
  ResultFetchRecord head;
  std::vector<RecordColumn> columns;
};

// Whether the column holds bytes that are no text.
bool IsBinary(const ResultFetchColumn& column);

// A record callback whose argument is a std::vector<Record>.
int Y_CALLBACK CollectRecord(void* records, const ResultFetchRecord* record);

// Empty for what is no longer in the catalog.
std::string DatabaseName(const Record& record);
// Through a view, the view's name for it.
std::string ColumnName(const Record& record, const RecordColumn& column);

// The bytes that a point of YKS_TRACE_BYTES covers.
std::string_view CoveredText(const RecordColumn& column, const tagYKU_HitPoint& point);

// The positions from `first` on.
std::vector<uint32_t> PositionRange(uint32_t first, size_t count);

}  // namespace host
