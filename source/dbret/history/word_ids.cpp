/*
 * Reads a word's record ids from the index window by window, unpacking blocks of ids that share
 * their upper 24 bits. The place reached is kept between calls, so a read further up goes on from
 * there, while one below the current block starts again from the first window.
 */
#include "history/word_ids.h"

#include <algorithm>

namespace kvo {
namespace {

constexpr uint32_t kLowByte = 0xFF;

bool Rewind(WordIds& word) {
  word.object.reset();
  word.object.reset(YKF_MakeDBIndexObject(word.index.get(), nullptr, &word.info));
  word.window = {.ascending = true};
  word.blocks_left = word.entries_left = word.passed = 0;
  return word.object != nullptr;
}

bool NextWindow(WordIds& word) {
  // Whatever is left of the old window counts as passed, which lets a read skip a whole window
  // without unpacking it.
  word.passed += word.entries_left;
  const int32_t count = YKF_SeekDBIndexInvert(word.object.get(), 0, &word.window);
  word.entries_left = static_cast<uint32_t>(std::max(count, 0));
  word.blocks_left = count > 0 ? word.window.block_count : 0;
  return count > 0 || (count == 0 && Fail(ErrorCode::kDamagedResult));
}

}  // namespace

bool WordIdsOpen(WordIds& word, uint32_t database, uint32_t column, const char* text) {
  word.index.reset(YKF_OpenDBIndex(database, column));
  return word.index && YKF_FindDBIndexFirst(word.index.get(), text, YKS_FIND_EXACT, &word.info);
}

bool WordIdsRead(WordIds& word, uint32_t first, std::span<RecordId> ids) {
  if ((!word.object || first < word.passed) && !Rewind(word)) return false;
  while (!ids.empty()) {
    if (first - word.passed >= word.entries_left || word.blocks_left == 0) {
      if (!NextWindow(word)) return false;
      continue;
    }
    const uint32_t header = word.window.headers[word.blocks_left - 1];
    // The header's low byte is the block's size less one, and its other bits belong to each id:
    // 0x00012302 heads three ids of the form 0x000123xx.
    const uint32_t size = std::min((header & kLowByte) + 1, word.entries_left);
    const uint32_t skipped = std::min(first - word.passed, size);
    const auto count = static_cast<uint32_t>(std::min<size_t>(size - skipped, ids.size()));
    const uint32_t* entry = word.window.entries + word.entries_left - skipped;
    for (RecordId& id : ids.first(count)) id = (header & ~kLowByte) | (*--entry & kLowByte);
    ids = ids.subspan(count);
    first += count;
    // A block used in part stays current: after places 4 to 6 of a block of 10, the next read can
    // go on at 7.
    if (skipped + count < size) break;
    --word.blocks_left;
    word.entries_left -= size;
    word.passed += size;
  }
  return true;
}

}  // namespace kvo
