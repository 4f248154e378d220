// "@n": the records that an earlier result holds of the database being searched.
#include <algorithm>
#include <functional>

#include "history/cursor.h"
#include "node/node_types.h"

namespace kvo {
namespace {

// How many ids a reader holds at a time when it reads its section from the end.
constexpr uint32_t kIdsPerBlock = 1024;

// Works in one of two ways. Either `cursor` is set and blocks are read on demand from the top
// down, or all ids were loaded at the start, `cursor` is empty and `unread` stays 0.
struct HistRefReader {
  // Set while lower ids are still to be read from a section.
  HistHandlePtr handle;
  // Built on `handle`, and declared after it so that it is destroyed first.
  std::optional<HistCursor> cursor;
  // How many ids at the start of the section are still to be read. While it is above 0, `ids` is
  // not empty.
  uint32_t unread = 0;

  std::vector<RecordId> ids;  // ascending; those that the node has passed are dropped
};

// A damaged file must not lead the nodes above astray.
bool AreInOrder(std::span<const RecordId> ids, RecordId above) {
  if (ids.empty()) return true;
  // Looks for a neighbour that is not greater, so equal ids are refused too: 3, 5, 5 does not
  // ascend.
  const bool ascends =
      std::adjacent_find(ids.begin(), ids.end(), std::greater_equal()) == ids.end();
  // Since the ids ascend, the last being below `above` puts all of them below it.
  return (ascends && ids.front() != kNoRecord && ids.back() < above) ||
         Fail(ErrorCode::kDamagedResult);
}

// Takes the next block from the end of what is unread. `unread` is lowered first because it is
// then also the position where the block starts: of 2500 ids, the blocks start at 1476, 452 and 0,
// the last holding 452 ids.
bool HistRefBlockLoad(HistRefReader& reader, RecordId above) {
  reader.ids.resize(std::min(reader.unread, kIdsPerBlock));
  reader.unread -= static_cast<uint32_t>(reader.ids.size());
  const std::optional<size_t> read = HistCursorReadIds(*reader.cursor, reader.unread, reader.ids);
  // No value means that the read failed, while a short count means that the section holds less
  // than it claims.
  return read && (*read == reader.ids.size() || Fail(ErrorCode::kDamagedResult)) &&
         AreInOrder(reader.ids, above);
}

// For sections that cannot be read backwards, and for a database that the result has twice.
bool LoadAll(HistRefReader& reader, std::span<const HistDatabaseRecord> sections,
             const SearchContext& context) {
  constexpr uint32_t kIdsPerRead = 64 * kIdsPerBlock;
  std::vector<RecordId>& ids = reader.ids;
  for (const HistDatabaseRecord& section : sections) {
    HistCursor cursor{*reader.handle, section};
    for (uint32_t done = 0; done < section.hit_count;) {
      const uint32_t count = std::min(section.hit_count - done, kIdsPerRead);
      ids.resize(ids.size() + count);
      // Asked before each read of up to 65536 ids, so a large result can be interrupted between
      // reads.
      if (QueryCheckInterrupt(context)) return false;
      const std::optional<size_t> read =
          HistCursorReadIds(cursor, done, std::span(ids).last(count));
      if (!read) return false;
      if (*read != count) return Fail(ErrorCode::kDamagedResult);
      done += count;
    }
  }
  // Everything is in memory now, and the cursors made on the handle are gone.
  reader.handle.reset();
  // Sections are simply appended, so 2, 9 and 5, 9 stand as 2, 9, 5, 9 and become 2, 5, 9. The
  // sort is skipped where the ids already ascend.
  if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return AreInOrder(ids, kBeforeFirstRecord);
}

bool OpenReader(QueryNode& node, HistRefReader& reader) {
  const SearchContext& context = node.eval.root->search;
  reader.handle = HistHandleOpen(context.plan.request.user, node.parsed.result_reference);
  auto sections = reader.handle ? HistRecordsLoad(*reader.handle) : std::nullopt;
  if (!sections) return false;
  // Empty sections go as well, so a single one left is sure to have a first block to load.
  std::erase_if(*sections, [&](const HistDatabaseRecord& section) {
    return section.database != context.database.id || section.hit_count == 0;
  });
  if (sections->size() == 1) {
    const HistCursor cursor{*reader.handle, sections->front()};
    if (HistCursorSeeksFreely(cursor)) {
      reader.cursor.emplace(cursor);
      node.eval.estimate = reader.unread = cursor.record.hit_count;
      return HistRefBlockLoad(reader, kBeforeFirstRecord);
    }
  }
  // With no section left this loads nothing, and the node simply has no records.
  if (!LoadAll(reader, *sections, context)) return false;
  node.eval.estimate = static_cast<uint32_t>(reader.ids.size());
  return true;
}

// How many of the ids are at or below `target`. Most seeks go only a little way down.
size_t HistRefBlockFind(std::span<const RecordId> ids, RecordId target) {
  // Doubles the stride from the end, then searches only that tail. For 10, 20 up to 80 and target
  // 65, it stops at stride 4 on 50, finds 70 and 80 above the target, and answers 6.
  size_t stride = 1;
  while (stride < ids.size() && ids[ids.size() - stride] > target) stride *= 2;
  const std::span<const RecordId> tail = ids.last(std::min(stride, ids.size()));
  return ids.size() -
         static_cast<size_t>(tail.end() - std::upper_bound(tail.begin(), tail.end(), target));
}

}  // namespace

bool HistRefNodeInit(QueryNode& node) {
  // Starts from a fresh evaluation part that keeps only the root, the column and the exclusion.
  node.eval = {.type = QueryNodeType::kHistRef,
               .root = node.eval.root,
               .column = node.eval.column,
               .is_excluded = node.eval.is_excluded};
  return OpenReader(node, node.state.Emplace<HistRefReader>());
}

RecordId HistRefNodeSeek(QueryNode& node, RecordId target, bool& ok) {
  if (node.eval.current <= target) return node.eval.current;
  HistRefReader& reader = node.state.As<HistRefReader>();
  std::vector<RecordId>& ids = reader.ids;
  // If even the lowest id of the block is above the target, the whole block is passed. The lowest
  // id goes along by value, as the load overwrites it, and the next block must lie below it.
  while (reader.unread > 0 && ids.front() > target) {
    if (!HistRefBlockLoad(reader, ids.front())) return NodeFail(node, ok);
  }
  // Dropping the passed ids leaves the answer at the end, where the next search begins.
  ids.resize(HistRefBlockFind(ids, target));
  return node.eval.current = ids.empty() ? kNoRecord : ids.back();
}

RecordId HistRefNodeNext(QueryNode& node, bool& ok) {
  const RecordId current = node.eval.current;
  return current == kNoRecord ? kNoRecord : HistRefNodeSeek(node, current - 1, ok);
}

}  // namespace kvo
