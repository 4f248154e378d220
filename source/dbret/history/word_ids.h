// The records of one index word in ascending order, by their place among them.
#pragma once

#include <span>

#include "base/guards.h"
#include "base/ids.h"

namespace kvo {

struct WordIds {
  IndexHandle index;
  tagYKS_INDEXInfo info{};
  IndexObject object;

  // The window's blocks are taken from its last to its first.
  tagYKS_INDEXInvert window{};
  uint32_t blocks_left = 0;
  uint32_t entries_left = 0;  // in those blocks
  uint32_t passed = 0;        // the records below them
};

// A word that the index lacks has no records.
bool WordIdsOpen(WordIds& word, uint32_t database, uint32_t column, const char* text);
// Going on upwards is fast, and skipping costs little.
bool WordIdsRead(WordIds& word, uint32_t first, std::span<RecordId> ids);

}  // namespace kvo
