/*
 * Writes the keys of sorted records behind a table of slots that tell where each record starts, in
 * one file or, for a vector that can grow, in two. SortVectorCreate or SortVectorLoad starts a
 * writer, SortVectorAppend buffers records and slots and writes them in batches, and
 * SortVectorClose writes the rest and then the header. A record's slot is the value of `data_end`
 * just before the record is added. With a null table, appending and closing do nothing and
 * succeed.
 */
#include "order/sort_vector.h"

#include "history/result_files.h"
#include "order/sort_entry.h"

namespace kvo {
namespace {

constexpr size_t kPendingBytes = 64 * 1024;

// The slot of the end is written each time, and again as the start of the next record.
bool WritePending(SortVectorWriter& writer) {
  // Taken before the end is pushed, while `slots` still counts only records: with 10 records of
  // which 3 are pending, slots 7 to 9 are written with the end in slot 10, where the next batch
  // starts.
  const uint64_t first_slot = SlotOffset(writer.header.record_count - writer.slots.size());
  writer.slots.push_back(writer.data_end);
  const bool written = FileWriteArray(writer.data ? writer.data : writer.table,
                                      writer.slots.front(), std::span(writer.records)) &&
                       FileWriteArray(writer.table, first_slot, std::span(writer.slots));
  writer.slots.clear();
  writer.records.clear();
  return written;
}

bool ResumeSplit(SortVectorWriter& writer, const SortVectorPaths& paths, uint32_t kept) {
  if (!Y_IsValidFileName(paths.data.c_str())) return true;
  File table = FileOpen(DiskFileOps(), paths.table, Y_FILE_UPDATE);
  SortVectorHeader header;
  if (!table || !FileRead(table, 0, header)) return false;
  // A vector that does not match is no failure: the writer's table stays null, so that later
  // appends and the close leave the files alone.
  if (!header.is_split || header.key_count != writer.header.key_count ||
      header.record_count < kept) {
    return true;
  }
  writer.header = header;
  writer.header.record_count = kept;
  writer.table = std::move(table);
  writer.data = FileOpen(DiskFileOps(), paths.data, Y_FILE_UPDATE);
  // Slot `kept` tells where the last kept record ends, and so where the next one goes; the data
  // file has to reach that far.
  return writer.data && FileRead(writer.table, SlotOffset(kept), writer.data_end) &&
         FileHolds(writer.data, 0, writer.data_end);
}

}  // namespace

SortVectorPaths SortVectorPathsOf(const HistHandle& history, ResultNumber number, uint16_t pair) {
  return {HistFilePath(history, number, VectorTableKind(pair)),
          HistFilePath(history, number, VectorDataKind(pair))};
}

bool SortVectorCreate(SortVectorWriter& writer, const std::string& path, size_t key_count,
                      uint32_t capacity) {
  writer.header.key_count = static_cast<uint32_t>(key_count);
  writer.capacity = capacity;
  // The records start behind the slots, of which there is one more for the end: with a capacity of
  // 3 at 40 + 4 * 8 = 72.
  writer.data_end = SlotOffset(uint64_t{capacity} + 1);
  writer.table = FileCreate(DiskFileOps(), path);
  return writer.table != nullptr;
}

bool SortVectorLoad(SortVectorWriter& writer, const SortVectorPaths& paths, size_t key_count,
                    uint32_t kept) {
  writer.header = {.key_count = static_cast<uint32_t>(key_count), .is_split = 1};
  writer.capacity = kUnlimited;
  if (kept > 0) return ResumeSplit(writer, paths, kept);
  writer.table = FileCreate(DiskFileOps(), paths.table);
  if (writer.table) writer.data = FileCreate(DiskFileOps(), paths.data);
  return writer.data != nullptr;
}

bool SortVectorAppend(SortVectorWriter& writer, const char* entry) {
  if (!writer.table || writer.header.record_count == writer.capacity) return true;
  const std::span<const char> block = EntryBytes(entry).subspan(sizeof(EntryHead));
  if (!IsKeyBlock(block, writer.header.key_count)) return Fail(ErrorCode::kBadSortEntry);

  const size_t size = sizeof(SortVectorRecordHead) + block.size();
  const SortVectorRecordHead head{.words = static_cast<uint32_t>(size / kWordBytes)};
  const auto* head_bytes = reinterpret_cast<const char*>(&head);
  writer.records.insert(writer.records.end(), head_bytes, head_bytes + sizeof head);
  writer.records.insert(writer.records.end(), block.begin(), block.end());
  writer.slots.push_back(writer.data_end);
  writer.data_end += size;
  writer.header.largest_words = std::max(writer.header.largest_words, head.words);
  ++writer.header.record_count;
  return writer.records.size() < kPendingBytes || WritePending(writer);
}

// The header goes last, so that it never counts a record that is not there.
bool SortVectorClose(SortVectorWriter& writer, float highest_relevance) {
  if (!writer.table) return true;
  SortVectorHeader& header = writer.header;
  // A resumed vector brings the highest relevance of its earlier records, which a lower new one
  // must not replace.
  header.highest_relevance = std::max<double>(header.highest_relevance, highest_relevance);
  return WritePending(writer) && FileClose(writer.data) && FileFlush(writer.table) &&
         FileWrite(writer.table, 0, header) && FileClose(writer.table);
}

}  // namespace kvo
