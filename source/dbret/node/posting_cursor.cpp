// How term and limit nodes move through the windows that the kernel hands out.
#include <algorithm>

#include "node/node_types.h"
#include "node/term_node.h"

namespace kvo {
namespace {

constexpr uint32_t kLowByte = PostingCursor::kLowByte;
constexpr RecordId kNextWindow = 0;

// A header has the block's base in its upper bits and its size less one in the low byte, so a
// block holds 1 to 256 postings. Header 0x1203 means base 0x1200 and 4 postings; an entry 0x7F in
// that block is record 0x127F.
uint32_t BlockSize(const PostingCursor& cursor, uint32_t block) {
  return (cursor.window.headers[block] & kLowByte) + 1;
}

RecordId BlockBase(const PostingCursor& cursor, uint32_t block) {
  return cursor.window.headers[block] & ~kLowByte;
}

// Records descend through a window, so the first posting is the highest and the last one of the
// last block the lowest. Neither may be asked of an empty window.
RecordId WindowHigh(const PostingCursor& cursor) {
  return BlockBase(cursor, 0) | (cursor.window.entries[0] & kLowByte);
}

RecordId WindowLow(const PostingCursor& cursor) {
  return BlockBase(cursor, cursor.window.block_count - 1) |
         (cursor.window.entries[cursor.window_size - 1] & kLowByte);
}

// Stands on the first posting of a block, which is the window's posting number `start`.
void EnterBlock(PostingCursor& cursor, uint32_t block, uint32_t start) {
  cursor.block = block;
  cursor.entry = start;
  cursor.block_end = start + BlockSize(cursor, block);
  cursor.base = BlockBase(cursor, block);
  cursor.block_low = cursor.RecordAt(cursor.block_end - 1);
}

bool FetchWindow(QueryNode& node, RecordId target, bool& ok) {
  PostingCursor& cursor = node.state.As<PostingCursor>();
  const int32_t postings = YKF_SeekDBIndexInvert(cursor.object.get(), target, &cursor.window);
  // A negative count is a failure, while zero just means that there are no postings. Both leave
  // `window_size` at 0, which later calls take as having no window to read.
  if (postings < 0) NodeFail(node, ok);
  cursor.window_size = static_cast<uint32_t>(std::max(postings, 0));
  return postings > 0;
}

// Moves an ascending walk to the end of the last block that has a record at or above `target`.
bool SeekBlockUp(QueryNode& node, RecordId target, bool& ok) {
  PostingCursor& cursor = node.state.As<PostingCursor>();
  uint32_t block = cursor.block;
  uint32_t end = cursor.block_end;
  if (cursor.window_size == 0 || WindowHigh(cursor) < target) {
    cursor.window.ascending = 1;
    if (!FetchWindow(node, target, ok) || WindowHigh(cursor) < target) return false;
    block = cursor.window.block_count - 1;
    end = cursor.window_size;
  }
  // An ascending walk takes the blocks backwards, since they still lie in descending order. Only a
  // block's end is known here, and its start follows from its size: with blocks of 3 and 2
  // postings, the last starts at 5 - 2 = 3 and the one before at 3 - 3 = 0. The test of WindowHigh
  // above makes sure that some block ends the loop.
  for (;; --block) {
    EnterBlock(cursor, block, end - BlockSize(cursor, block));
    if (cursor.RecordAt(cursor.entry) >= target) break;
    end = cursor.entry;
  }
  cursor.entry = end - 1;
  return true;
}

}  // namespace

PostingCursor::~PostingCursor() {
  // The object goes first, since the pool may hand out its memory again.
  object.reset();
  if (object_memory != nullptr) QueryPoolReuse(*root, QueryPool::kIndexObjects, object_memory);
}

// The search begins behind the current block, so that block must have nothing left at or below
// `target`. On success the cursor stands on the first posting of the block found, which may itself
// still lie above the target.
bool TermSeekBlock(QueryNode& node, RecordId target, bool& ok) {
  if (target == kNoRecord) return false;
  PostingCursor& cursor = node.state.As<PostingCursor>();
  uint32_t block = cursor.block + 1;
  uint32_t start = cursor.block_end;
  if (cursor.window_size == 0 || WindowLow(cursor) > target) {
    // When the window ends at `target + 1`, nothing can lie between it and the target, so the walk
    // just takes the next window.
    const bool goes_on = cursor.window_size != 0 && WindowLow(cursor) == target + 1;
    if (!FetchWindow(node, goes_on ? kNextWindow : target, ok) || WindowLow(cursor) > target) {
      return false;
    }
    block = start = 0;
  }
  while (BlockBase(cursor, block) > target) start += BlockSize(cursor, block++);
  // A base at or below the target is not enough: with base 512, lowest posting 700 and target 600,
  // the block is passed over for the next.
  for (;; start = cursor.block_end) {
    EnterBlock(cursor, block++, start);
    if (cursor.block_low <= target) return true;
  }
}

RecordId TermNodeSeek(QueryNode& node, RecordId target, bool& ok) {
  if (!node.state) return node.eval.current = kNoRecord;
  // Keeps a node that still stands on kBeforeFirstRecord from passing for one that has already
  // reached the target.
  target = std::min(target, kBeforeFirstRecord - 1);
  return node.eval.current <= target ? node.eval.current : TermAdvance(node, target, ok);
}

RecordId TermNodeNext(QueryNode& node, bool& ok) {
  if (!node.state || node.eval.current == kNoRecord) return node.eval.current = kNoRecord;
  return TermAdvance(node, node.eval.current - 1, ok);
}

RecordId LimitNodeSeek(QueryNode& node, RecordId target, bool& ok) {
  return TermNodeSeek(node, target, ok);
}

RecordId TermNodeSeekUp(QueryNode& node, RecordId target, bool& ok) {
  RecordId& current = node.eval.current;
  if (!node.state || current == kNoRecord) return current = kNoRecord;
  const bool has_moved = current != kBeforeFirstRecord;
  if (has_moved && current >= target) return current;

  PostingCursor& cursor = node.state.As<PostingCursor>();
  // A target of 0 would reach the kernel as kNextWindow.
  target = std::max<RecordId>(target, 1);
  if (!has_moved || cursor.RecordAt(cursor.block_end - BlockSize(cursor, cursor.block)) < target) {
    if (!SeekBlockUp(node, target, ok)) return current = kNoRecord;
  }
  while (cursor.RecordAt(cursor.entry) < target) --cursor.entry;
  current = cursor.RecordAt(cursor.entry);
  return cursor.fills_row ? TermFillRow(node, ok) : current;
}

RecordId TermNodeNextUp(QueryNode& node, bool& ok) {
  const RecordId current = node.eval.current;
  return TermNodeSeekUp(node, current == kBeforeFirstRecord ? 1 : current + 1, ok);
}

bool TermBitmapMark(QueryNode& node, RecordBitmap& bitmap, RecordBounds bounds) {
  bool ok = true;
  for (TermNodeSeek(node, bounds.high, ok);
       node.eval.current != kNoRecord && node.eval.current >= bounds.low; TermNodeNext(node, ok)) {
    PostingCursor& cursor = node.state.As<PostingCursor>();
    // One page serves the whole block: its records share a base that is a multiple of 256, and so
    // cannot cross a page border.
    uint64_t* page = BitmapPage(*node.eval.root, bitmap, cursor.base);
    for (uint32_t entry = cursor.entry; entry < cursor.block_end; ++entry) {
      if (cursor.RecordAt(entry) >= bounds.low) BitmapPageSet(page, cursor.RecordAt(entry));
    }
    // From the block's last posting, TermNodeNext goes on with the next block and does not repeat
    // what is marked.
    cursor.entry = cursor.block_end - 1;
    node.eval.current = cursor.block_low;
  }
  return ok;
}

}  // namespace kvo
