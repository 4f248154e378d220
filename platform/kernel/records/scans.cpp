// The exports that go through many records in the order of their ids.
#include <algorithm>
#include <cstring>

#include "failure.h"
#include "records/data_handle.h"

using namespace kernel;

namespace {

constexpr uint32_t kRecordsPerPoll = 1024;
constexpr size_t kRangeWords = 3;  // a range of a set: its first id, 0, its last id

bool IsInterrupted(tagYKS_DATADesc& data) {
  if (++data.records_tested % kRecordsPerPoll != 0 || data.interrupt == nullptr ||
      data.interrupt(data.interrupt_argument) == 0) {
    return false;
  }
  if (Y_GetLastError() == 0) Fail(YKE_INTERRUPTED);  // else the callback has said why
  return true;
}

// The lowest live record from `first` to `last`, or 0.
uint32_t NextLive(const tagYKS_DATADesc& data, uint32_t first, uint32_t last) {
  for (uint32_t id = first; id <= last; ++id) {
    if (StateOf(data, id) != RecordState::kDeleted) return id;
  }
  return 0;
}

// The last of the live records that follow `first` without a gap.
uint32_t EndOfLiveRun(const tagYKS_DATADesc& data, uint32_t first) {
  const std::span<const RecordState> states = data.open.files->states;
  if (states.empty()) return data.open.database->max_id;
  const auto gap = std::find(states.subspan(first).begin(), states.end(), RecordState::kDeleted);
  return static_cast<uint32_t>(gap - states.begin() - 1);
}

bool NextPassing(tagYKS_DATADesc& data, uint32_t first, uint32_t last, uint32_t& found) {
  const ColumnReader* reader = ReaderOf(data, data.filter->column->dict.id);
  if (reader == nullptr) return false;
  for (uint32_t id = first; id <= last && found == 0; ++id) {
    if (IsInterrupted(data)) return false;
    if (StateOf(data, id) != RecordState::kReadable) continue;
    tagYKS_DATAValue value;
    if (!ReadValue(*reader, id, value)) return false;
    if (Passes(*data.filter, value)) found = id;
  }
  return true;
}

// Whether a record is older than a day. One without a date is as old as the nearest below it that
// has one, and is not old when there is none.
bool IsOlder(const ColumnReader& dates, uint32_t record, const uint8_t (&day)[YKS_DATE_SIZE]) {
  tagYKS_DATAValue date = {};
  while (record != 0 && date.bytes == nullptr) ReadValue(dates, record--, date);
  return date.bytes != nullptr && std::memcmp(date.bytes, day, sizeof day) < 0;
}

// The highest record that is more than so many days old, or 0. Records are taken to have been added
// in the order of their dates.
uint32_t HighestOlder(const ColumnReader& dates, uint32_t days) {
  tagYKS_Date date;
  const ErrorLock no_error;  // a limit from before the calendar has no record beyond it
  const std::string offset = "$DATE(-" + std::to_string(days) + ")";
  if (!YKF_ParseDate(offset.c_str(), Y_CHARSET_UTF8, &date)) return 0;
  uint8_t day[YKS_DATE_SIZE];
  YKF_ComposeDate(day, &date);

  uint32_t low = 0;
  for (uint32_t high = dates.max_id; low < high;) {
    const uint32_t middle = high - (high - low) / 2;
    if (IsOlder(dates, middle, day)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

}  // namespace

int YKF_SetDBDataFilter(tagYKS_DATADesc* data, const tagYKS_DATAFlt* filter) {
  return Guarded(false, [&] {
    data->filter.reset();
    if (filter == nullptr) return true;
    const Database& database = *data->open.database;
    const Column* column = RequireColumn(database, filter->column);
    Filter compiled;
    if (column == nullptr || !CompileFilter(*filter, *column, database.dict.charset, compiled)) {
      return false;
    }
    data->filter = std::move(compiled);
    data->interrupt = filter->interrupt;
    data->interrupt_argument = filter->argument;
    return true;
  });
}

uint32_t YKF_GetDBDataNextID(tagYKS_DATADesc* data, uint32_t after, uint32_t last, int* ok) {
  last = std::min(last, data->open.database->max_id);
  if (after >= last) return 0;
  if (!data->filter) return NextLive(*data, after + 1, last);
  uint32_t found = 0;
  if (!Guarded(false, [&] { return NextPassing(*data, after + 1, last, found); })) *ok = false;
  return found;
}

size_t YKF_CompressDBDataIDs(tagYKS_DATADesc* data, uint32_t after, uint32_t* set, size_t capacity,
                             uint32_t* ids) {
  const uint32_t max_id = data->open.database->max_id;
  size_t words = 0;
  *ids = 0;
  while (words < capacity && after < max_id) {
    const uint32_t first = NextLive(*data, after + 1, max_id);
    if (first == 0) break;
    set[words++] = after = first;
    const uint32_t last = EndOfLiveRun(*data, first);
    if (last - first + 1 >= kRangeWords && capacity - words >= kRangeWords - 1) {
      set[words++] = 0;
      set[words++] = after = last;
    }
    *ids += after - first + 1;
  }
  return words;
}

int YKF_FocusDBDataTime(tagYKS_DATADesc* data, const uint32_t days[YKS_AGE_LIMITS], uint32_t column,
                        tagYKS_DATAFocus* focus) {
  return Guarded(false, [&] {
    const ColumnReader* dates = ReaderOf(*data, column);
    if (dates == nullptr) return false;
    if (dates->column->kind != ColumnKind::kDate) {
      return Fail(YKE_BAD_DATE, dates->column->dict.name);
    }
    *focus = {dates->max_id, 0, {}};
    std::fill_n(focus->distances, YKS_AGE_LIMITS, UINT32_MAX);
    uint32_t* distance = focus->distances;
    for (const uint32_t limit : std::span(days, YKS_AGE_LIMITS)) {
      const uint32_t older = HighestOlder(*dates, limit);
      if (older == 0) continue;
      if (older == focus->record) {
        ++focus->base_class;
      } else {
        *distance++ = focus->record - older - 1;
      }
    }
    std::sort(focus->distances, focus->distances + YKS_AGE_LIMITS);
    return true;
  });
}
