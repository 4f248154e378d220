// The walk over the postings of one index word. Its common steps are inline for tight loops.
#pragma once

#include <span>

#include "node/node.h"
#include "node/record_bitmap.h"

namespace kvo {

// The state of a term or limit node that has records.
struct PostingCursor {
  static constexpr uint32_t kLowByte = 0xFF;

  PostingCursor() = default;
  ~PostingCursor();
  PostingCursor(const PostingCursor&) = delete;
  PostingCursor& operator=(const PostingCursor&) = delete;

  RecordId RecordAt(uint32_t posting) const { return base | (window.entries[posting] & kLowByte); }

  // The posting that the node stands on, and its block, counted through the window.
  uint32_t entry = 0;
  uint32_t block = 0;
  uint32_t block_end = 0;
  RecordId base = 0;
  RecordId block_low = kBeforeFirstRecord;  // the block's last record
  bool fills_row = false;                   // each step tells the row what the posting says

  tagYKS_INDEXInvert window{};
  uint32_t window_size = 0;  // in postings; 0 before the first fetch

  uint8_t unit_size = 0;  // in bytes; 0 without positions
  uint8_t length = 0;     // of the word, in positions
  IndexObject object;
  RootQueryContext* root = nullptr;
  void* object_memory = nullptr;  // from the root's pool
};

// Whether a posting's count must be taken from its units, its frequency byte being absent or
// saying only that there are many.
inline bool PostingCountsUnits(uint8_t unit_size, const uint8_t* frequencies, uint32_t frequency) {
  return unit_size != 0 && (frequencies == nullptr || frequency == YKS_FREQUENCY_MANY);
}

// Counts the units of the posting that the cursor stands on. False on a failure to read them, which
// is recorded in the root.
bool TermCountUnits(QueryNode& node, uint32_t& frequency);

// Moves the cursor to the first block that has a record at or below `target`. False at the end.
bool TermSeekBlock(QueryNode& node, RecordId target, bool& ok);
// Gives the row the record, weight byte and frequency of the posting that the node stands on.
// Inline, since a walk does it on every posting.
inline bool TermDescribePosting(QueryNode& node) {
  PostingCursor& cursor = node.state.As<PostingCursor>();
  const tagYKS_INDEXInvert& window = cursor.window;
  NodeHitList& list = *node.eval.hits;
  list.record = node.eval.current;
  list.is_valid = false;
  list.weight_byte = window.weight_bytes != nullptr ? window.weight_bytes[cursor.entry] : 0;
  list.frequency = window.frequencies != nullptr ? window.frequencies[cursor.entry] : 1;
  return !PostingCountsUnits(cursor.unit_size, window.frequencies, list.frequency) ||
         TermCountUnits(node, list.frequency);
}

// Tells the row of the posting that the node stands on, and answers that record.
inline RecordId TermFillRow(QueryNode& node, bool& ok) {
  return TermDescribePosting(node) ? node.eval.current : NodeFail(node, ok);
}

// Seek for a term with records that stands above `target`.
inline RecordId TermAdvance(QueryNode& node, RecordId target, bool& ok) {
  PostingCursor& cursor = node.state.As<PostingCursor>();
  uint32_t entry = cursor.entry + 1;
  if (target < cursor.block_low) {
    if (!TermSeekBlock(node, target, ok)) return node.eval.current = kNoRecord;
    entry = cursor.entry;
  }
  while (cursor.RecordAt(entry) > target) ++entry;
  cursor.entry = entry;
  node.eval.current = cursor.RecordAt(entry);
  return cursor.fills_row ? TermFillRow(node, ok) : node.eval.current;
}

// Walks the postings below the current record a block at a time, handing `take` (record,
// frequency, weight byte) what Next would tell the row of each, without telling the row. Ends at
// the end of the postings or on a failure, as Next does, or where `take` answers false: the node
// then stands on the record refused.
template <typename Take>
void TermPostingsEach(QueryNode& node, bool& ok, Take&& take) {
  RecordId& current = node.eval.current;
  if (!node.state || current == kNoRecord) {
    current = kNoRecord;
    return;
  }
  PostingCursor& cursor = node.state.As<PostingCursor>();
  uint32_t entry = cursor.entry + 1;
  for (RecordId target = current - 1;; target = cursor.block_low - 1) {
    if (target < cursor.block_low) {
      if (!TermSeekBlock(node, target, ok)) {
        current = kNoRecord;
        return;
      }
      entry = cursor.entry;
    }
    while (cursor.RecordAt(entry) > target) ++entry;
    const uint32_t* const entries = cursor.window.entries;
    const uint8_t* const frequencies = cursor.window.frequencies;
    const uint8_t* const weight_bytes = cursor.window.weight_bytes;
    const RecordId base = cursor.base;
    const uint8_t unit_size = cursor.unit_size;
    for (const uint32_t end = cursor.block_end; entry < end; ++entry) {
      const RecordId record = base | (entries[entry] & PostingCursor::kLowByte);
      uint32_t frequency = frequencies != nullptr ? frequencies[entry] : 1;
      if (PostingCountsUnits(unit_size, frequencies, frequency)) {
        cursor.entry = entry;
        current = record;
        if (!TermCountUnits(node, frequency)) {
          NodeFail(node, ok);
          return;
        }
      }
      if (!take(record, frequency, weight_bytes != nullptr ? weight_bytes[entry] : uint8_t{0})) {
        cursor.entry = entry;
        current = record;
        return;
      }
    }
    cursor.entry = cursor.block_end - 1;
    current = cursor.block_low;
  }
}

// NodeSeek for a target below kBeforeFirstRecord, without a call where the operand is a term.
inline RecordId OperandSeek(QueryNode& operand, RecordId target, bool& ok) {
  if (operand.eval.current <= target) return operand.eval.current;
  if (operand.eval.type == QueryNodeType::kTerm && operand.state) {
    return TermAdvance(operand, target, ok);
  }
  return NodeSeek(operand, target, ok);
}

// Adds the records of a term that has not moved, as far as they lie within `bounds`.
bool TermBitmapMark(QueryNode& node, RecordBitmap& bitmap, RecordBounds bounds = {});

// Whether the stretch of text with this attribute word carries a limit node's attribute on its
// current record, with a value that stands in `relation` to `value`.
bool TermAttribsFetch(QueryNode& node, uint32_t attribute, Relation relation, uint32_t value);

}  // namespace kvo
