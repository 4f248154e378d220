// Handing a window of the sort vector to the host, page by page.
#include "history/cursor.h"
#include "history/range_read.h"
#include "order/order.h"
#include "order/sort_entry.h"
#include "order/sort_vector.h"

namespace kvo {
namespace {

// Passed to FailAtMark when SortVectorRead refuses its arguments.
constexpr int32_t kBadRequestMark = 5200;
constexpr uint32_t kExtensionStep = 512;
// Offsets are read this many at a time, so that neighbouring positions share one file read.
constexpr uint32_t kSlotBatch = 2048;
constexpr size_t kPageBytes = 256 * 1024;
constexpr uint32_t kBareWords = sizeof(SortVectorRecordHead) / kWordBytes;

// The open files of a vector, with a cache of one batch of offsets. The cache begins at the record
// `first_slot`, counted from 0.
struct VectorReader {
  File table{};
  File data{};  // of a split vector
  SortVectorHeader header{};
  uint32_t first_slot = 0;
  std::vector<uint64_t> slots{};
};

// Positions from 1, both ends included.
struct Window {
  uint32_t low;
  uint32_t high;
};

// Needs `first` and `count` of at least 1, which SortVectorRead checks. The minimums keep the
// window from wrapping: backward from 10 with a count of 20 gives 10 - min(19, 9), so 1 to 10, and
// forward gives 10 to 29.
Window WindowOf(const tagYKS_RETSortGet& request) {
  const auto others = static_cast<uint32_t>(request.count) - 1;
  if (request.backward) return {request.first - std::min(others, request.first - 1), request.first};
  return {request.first, request.first + std::min(others, UINT32_MAX - request.first)};
}

// Has an incremental result searched and sorted as far as `last`, or to its end.
bool ExtendResult(HistHandle& history, uint32_t last) {
  const HistEntry& entry = history.entry;
  // Goes on in steps of at most 512 positions: with 300 sorted and `last` at 1000 it asks for 812
  // and then 1000.
  for (uint32_t reached = entry.sorted_count; entry.has_sort && reached < last;) {
    reached += std::min(kExtensionStep, last - reached);
    if (HistResultReadRange(history, std::span(&reached, 1))) continue;
    // Running past the end is the expected way to stop here, so that error is cleared and the
    // caller clamps its window later. Other errors stay set and fail the request.
    if (LastError() != ErrorCode::kBeyondResult) return false;
    Y_ClearError();
    break;
  }
  return true;
}

bool FailOnVector(const File& file) {
  return Fail(ErrorCode::kBadSortVector, Y_GetFileName(file.get()));
}

bool SortVectorOpen(VectorReader& reader, const HistHandle& history) {
  const SortVectorPaths paths =
      SortVectorPathsOf(history, history.entry.number, history.entry.vector_pair);
  // Held until both files are open: CommitAndTidy swaps the vector and deletes the old files under
  // the same mutex, and could otherwise remove one between the two opens.
  const MutexLock lock(HistResultMutex(history));
  if (history.entry.vector_files == 0 || !Y_IsValidFileName(paths.table.c_str())) {
    return Fail(ErrorCode::kBeyondResult);
  }
  reader.table = FileOpen(DiskFileOps(), paths.table, Y_FILE_READ);
  uint64_t size = 0;
  if (!reader.table || !Y_GetFileSizeEx(reader.table.get(), &size)) return false;
  SortVectorHeader& header = reader.header;
  if (size >= sizeof header && !FileRead(reader.table, 0, header)) return false;
  // The file must hold one offset more than there are records, since the end of the last record is
  // stored too. Widening to 64 bits before the addition keeps the largest count from wrapping to
  // 0.
  if (header.largest_words < kBareWords || header.largest_words > UINT16_MAX ||
      header.record_count == 0 || size < SlotOffset(uint64_t{header.record_count} + 1)) {
    return FailOnVector(reader.table);
  }
  // Without a split, the records lie in the table file itself and `data` stays null, which is how
  // ReadRecord picks its file.
  if (!header.is_split) return true;
  reader.data = FileOpen(DiskFileOps(), paths.data, Y_FILE_READ);
  return reader.data != nullptr;
}

// Where the record `index` starts and ends; null after a failure.
const uint64_t* SlotsOf(VectorReader& reader, uint32_t index) {
  // Batches start at multiples of 2048: index 5000 belongs to the one from 4096 and is its element
  // 904.
  const uint32_t first = index - index % kSlotBatch;
  if (reader.slots.empty() || reader.first_slot != first) {
    reader.first_slot = first;
    // The extra offset lets the caller read element [1] behind the returned pointer even for the
    // last record of a batch.
    reader.slots.resize(size_t{std::min(kSlotBatch, reader.header.record_count - first)} + 1);
    if (!FileReadArray(reader.table, SlotOffset(first), std::span(reader.slots))) return nullptr;
  }
  return &reader.slots[index - first];
}

// Reads a position's record as the host gets it; one without keys is only a head.
bool ReadRecord(VectorReader& reader, uint32_t position, std::vector<char>& record) {
  // The host gets its position from this head; the stored head only contributes its word count.
  SortVectorRecordHead head{position, kBareWords};
  record.resize(sizeof head);
  const uint64_t* slots = SlotsOf(reader, position - 1);
  if (slots == nullptr) return false;
  // An offset of 0 stands for a record without keys, except for the first record of a split
  // vector, which starts at byte 0 of the data file.
  const bool has_start = slots[0] != 0 || (position == 1 && reader.data);
  if (reader.header.key_count != 0 && has_start && slots[1] != 0) {
    const uint64_t size = slots[1] - slots[0];
    // Checked before the buffer grows, so a bad offset cannot ask for more than the header's
    // largest record. If the end lies before the start, the wrapped `size` is never used.
    if (slots[1] < slots[0] || size < sizeof head ||
        size > reader.header.largest_words * kWordBytes) {
      return FailOnVector(reader.table);
    }
    const File& file = reader.data ? reader.data : reader.table;
    record.resize(static_cast<size_t>(size));
    if (!FileReadArray(file, slots[0], std::span(record))) return false;
    head.words = LoadKey<SortVectorRecordHead>(record.data()).words;
    // The length is stored twice, as the distance between offsets and as words in the head, and
    // both must agree before the keys are accepted.
    if (uint64_t{head.words} * kWordBytes != size ||
        !IsKeyBlock(std::span(record).subspan(sizeof head), reader.header.key_count)) {
      return FailOnVector(file);
    }
  }
  std::memcpy(record.data(), &head, sizeof head);
  return true;
}

// What every page says about the result.
tagYKS_RETSortPage DescribeResult(const HistEntry& entry, const SortVectorHeader& header,
                                  uint32_t page_size) {
  tagYKS_RETSortPage page{.key_count = header.key_count,
                          .largest_words = header.largest_words,
                          .highest_relevance = header.highest_relevance,
                          .total = header.record_count,
                          .page_size = page_size};
  // The rest holds for incremental results only, whose totals come from the entry, as more hits
  // may still be found.
  if (!entry.is_incremental) return page;
  page.highest_relevance = std::max<double>(page.highest_relevance, entry.highest_weight);
  page.total = entry.delivered_count;
  page.estimated_hits = entry.estimated_total;
  page.is_exhausted = entry.is_exhausted;
  // With the page as long as the vector, every position falls on page 1.
  if (entry.is_exhausted) page.page_size = header.record_count;
  return page;
}

// Needs a window that is not empty. A page goes out when the page number changes or the buffer
// would pass kPageBytes, so a big page can take several calls with the same number. With pages of
// 10, the window 8 to 12 makes two calls, for 8 to 10 and for 11 and 12. Returns 0 when a read
// fails or the host answers 0, otherwise the host's last answer.
int DeliverPages(VectorReader& reader, const tagYKS_RETSortGet& request, Window window,
                 tagYKS_RETSortPage page) {
  std::vector<char> records;
  std::vector<char> record;
  // The record bytes are valid only during the callback, as the buffer is cleared and filled again
  // afterwards.
  const auto deliver = [&] {
    page.records = reinterpret_cast<const uint8_t*>(records.data());
    page.bytes = static_cast<uint32_t>(records.size());
    const int answer = request.callback(request.argument, &page);
    page.record_count = 0;
    records.clear();
    return answer;
  };
  for (uint32_t step = 0; step <= window.high - window.low; ++step) {
    const uint32_t position = request.backward ? window.high - step : window.low + step;
    if (!ReadRecord(reader, position, record)) return 0;
    const uint32_t number = page.page_size == 0 ? 1 : (position - 1) / page.page_size + 1;
    const bool ends_page = number != page.page || records.size() + record.size() > kPageBytes;
    if (ends_page && !records.empty() && deliver() == 0) return 0;
    // Set only after the delivery above, which still has to carry the previous page's number.
    page.page = number;
    ++page.record_count;
    records.insert(records.end(), record.begin(), record.end());
  }
  return deliver();
}

}  // namespace

// Extends an incremental result first, so that the vector opened next reaches as far as the window
// asks.
int SortVectorRead(const tagYKS_RETSortGet* request) {
  if (request == nullptr || request->callback == nullptr || request->first == 0 ||
      request->count < 1) {
    return FailAtMark(ErrorCode::kBadArgument, kBadRequestMark);
  }
  Window window = WindowOf(*request);
  HistHandlePtr history = HistHandleOpen(request->user, request->result);
  if (!history || (history->entry.is_incremental && !ExtendResult(*history, window.high))) return 0;

  const auto sections = HistRecordsLoad(*history);
  VectorReader reader;
  if (!sections || !SortVectorOpen(reader, *history)) return 0;
  const tagYKS_RETSortPage page = DescribeResult(
      history->entry, reader.header, sections->empty() ? 0 : sections->front().sort_limit);
  // The handle is given up before the host's callbacks run; the reader's open files and the copied
  // page data are enough from here on.
  history.reset();

  // A window that overlaps the end is cut: 95 to 105 of 100 records becomes 95 to 100. One that
  // starts behind the end fails.
  window.high = std::min(window.high, reader.header.record_count);
  if (window.low > window.high) return Fail(ErrorCode::kBeyondResult);
  return DeliverPages(reader, *request, window, page);
}

}  // namespace kvo
