/*
 * Stores a section as segments that are appended to its file, and reads records back across them.
 * Each segment has its arrays of triples, hit sizes and hit values, and an entry in a chain of
 * directory blocks that starts at the section's record. Appending writes the arrays, then the
 * entry, and raises the record's hit count last. Readers follow the chain only as far as that
 * count, so what a failed append left behind is not seen. Records are numbered from the end of a
 * segment, so reading reverses the stored order.
 */
#include "history/segments.h"

#include <algorithm>

#include "history/handle_state.h"
#include "history/term_strings.h"

namespace kvo {
namespace {

constexpr int32_t kOverfullBlockMark = 8001;
constexpr int32_t kMissingSegmentMark = 8002;

struct Directory {
  std::vector<HistSegmentEntry> entries;
  // The block that has the last of them.
  uint32_t block_offset = 0;
  // Its count is cut to the entries that the record covers, so that an append overwrites any
  // beyond them.
  HistSegmentBlock block;
};

// Reads as far as the record counts. A segment beyond that is of a pass that was never listed.
bool DirectoryRead(const File& file, const HistDatabaseRecord& record, Directory& directory) {
  HistSegmentBlock& block = directory.block;
  uint32_t next_offset = record.directory_offset;
  for (uint32_t missing = record.hit_count; missing > 0; next_offset = block.next_offset) {
    // Offsets must rise along the chain. This catches a chain that ends too early, with an offset
    // of 0, and one that leads back to an earlier block, which would otherwise loop.
    if (next_offset <= directory.block_offset) {
      return FailAtMark(ErrorCode::kInternal, kMissingSegmentMark);
    }
    directory.block_offset = next_offset;
    if (!FileRead(file, next_offset, block)) return false;
    if (block.count > kSegmentsPerBlock)
      return FailAtMark(ErrorCode::kInternal, kOverfullBlockMark);
    uint32_t used = 0;
    for (; used < block.count && missing > 0; ++used) {
      // The record's count must end where a segment ends. With a count of 10 and segments of 6 and
      // 5, 4 are missing at the second, and the file is reported as damaged.
      if (block.entries[used].triple_count > missing) return HistDamaged(file);
      missing -= block.entries[used].triple_count;
      directory.entries.push_back(block.entries[used]);
    }
    block.count = used;
  }
  return true;
}

uint32_t EntryOffset(uint32_t block_offset, uint32_t slot) {
  return static_cast<uint32_t>(block_offset + offsetof(HistSegmentBlock, entries) +
                               slot * sizeof(HistSegmentEntry));
}

bool DirectoryAppend(const File& file, HistDatabaseRecord& record, HistSegmentEntry entry) {
  Directory directory;
  if (!DirectoryRead(file, record, directory)) return false;
  HistSegmentBlock& block = directory.block;
  // A new block is needed for the first segment, and when the last block in use is full. It is
  // appended empty to learn its offset, and gets its entry below.
  if (directory.block_offset == 0 || block.count == kSegmentsPerBlock) {
    block = {};
    const std::optional<uint32_t> offset = FileAppend(file, std::span(&block, 1));
    if (!offset) return false;
    // The first block is linked from the record. A later one is linked by writing its offset at
    // the start of the block before it, where next_offset therefore has to lie.
    if (directory.block_offset == 0) {
      record.directory_offset = *offset;
    } else if (!FileWrite(file, directory.block_offset, *offset)) {
      return false;
    }
    directory.block_offset = *offset;
  }
  // Has to be worked out before the count rises, while the count is still the new entry's slot.
  entry.own_offset = EntryOffset(directory.block_offset, block.count);
  block.entries[block.count++] = entry;
  return FileWrite(file, directory.block_offset, block);
}

// The directory is read once per cursor state, under the result's mutex, and this also opens the
// file that the readers below use. After a failure nothing is kept, so the next call tries again.
const std::vector<HistSegmentEntry>* SegmentsOf(HistCursor& cursor) {
  std::optional<std::vector<HistSegmentEntry>>& segments = cursor.state->segments;
  if (segments) return &*segments;
  const MutexLock lock(HistResultMutex(cursor.handle));
  Directory directory;
  if (!HistCursorOpen(cursor) || !DirectoryRead(cursor.state->file, cursor.record, directory)) {
    return nullptr;
  }
  return &segments.emplace(std::move(directory.entries));
}

// The segment of a record. `index` becomes the number of newer records in that segment.
const HistSegmentEntry* SegmentOf(HistCursor& cursor, uint32_t& index) {
  const std::vector<HistSegmentEntry>* segments = SegmentsOf(cursor);
  if (segments == nullptr) return nullptr;
  // With segments of 5 and 3, index 6 leads to the second segment and becomes 1. The loop has no
  // end check: the index must be below the section's count.
  const HistSegmentEntry* segment = segments->data();
  for (; index >= segment->triple_count; ++segment) index -= segment->triple_count;
  return segment;
}

bool HistSegmentRead(const File& file, const HistSegmentEntry& segment, uint32_t index,
                     std::span<HistTriple> triples) {
  // Index 0 is the last slot. In a segment of 10, index 2 with 3 triples reads slots 5 to 7, which
  // are then reversed into 7, 6, 5.
  const uint64_t slot = segment.triple_count - index - triples.size();
  if (!FileReadArray(file, segment.triples_offset + slot * sizeof(HistTriple), triples))
    return false;
  std::reverse(triples.begin(), triples.end());
  return true;
}

bool HistSectPositionsRead(HistCursor& cursor, uint32_t index, std::span<HistTriple> triples) {
  const HistSegmentEntry* segment = SegmentOf(cursor, index);
  if (segment == nullptr) return false;
  // Reading may run over several segments, and each one after the first is read from its index 0.
  for (; !triples.empty(); ++segment, index = 0) {
    const size_t count = std::min<size_t>(triples.size(), segment->triple_count - index);
    if (!HistSegmentRead(cursor.state->file, *segment, index, triples.first(count))) return false;
    triples = triples.subspan(count);
  }
  return true;
}

bool HistSectHitsRead(HistCursor& cursor, uint32_t index, HistResultItem& item) {
  const HistSegmentEntry* segment = SegmentOf(cursor, index);
  const File& file = cursor.state->file;
  HistTriple triple;
  if (segment == nullptr || !HistSegmentRead(file, *segment, index, {&triple, 1})) return false;
  item.record = triple.record;
  item.weight = triple.weight;
  // A segment without hits gives the record and weight alone, and leaves the item's hit fields as
  // they were.
  if (segment->hit_sizes_offset == 0) return true;
  // The triple's place counts from the start of its segment's hit values. The sizes run parallel
  // to the triples, so the same slot serves for both.
  item.hits_offset = segment->hit_values_offset + triple.place;
  const uint64_t slot = segment->triple_count - index - 1;
  return FileRead(file, segment->hit_sizes_offset + slot * sizeof(item.hits_size), item.hits_size);
}

}  // namespace

// Has no read_ids, so ids are made from the triples.
constinit const SectionForm kSegmentedForm{.read_triples = HistSectPositionsRead,
                                           .read_item = HistSectHitsRead,
                                           .read_terms = HistTermStringsRead};

bool HistSegmentAppend(const File& file, HistDatabaseRecord& record, const HistSegment& segment) {
  const auto triples = FileAppend(file, std::span(segment.triples));
  const auto sizes = triples ? FileAppend(file, std::span(segment.hit_sizes)) : std::nullopt;
  const auto values = sizes ? FileAppend(file, std::span(segment.hit_values)) : std::nullopt;
  if (!values) return false;
  // An offset of 0 marks a segment without hits, which is what HistSectHitsRead tests for.
  const bool has_hits = !segment.hit_sizes.empty();
  const HistSegmentEntry entry{.triple_count = static_cast<uint32_t>(segment.triples.size()),
                               .triples_offset = *triples,
                               .hit_values_offset = has_hits ? *values : 0,
                               .hit_sizes_offset = has_hits ? *sizes : 0};
  if (!DirectoryAppend(file, record, entry)) return false;
  // Raised only after everything is in the file. The caller still has to write the record for the
  // segment to count.
  record.hit_count += entry.triple_count;
  return true;
}

}  // namespace kvo
