// A set of record ids, in pages that exist only where it has members.
#pragma once

#include <cstdint>
#include <vector>

#include "compile/root_context.h"

namespace kvo {

struct RecordBitmap {
  static constexpr uint32_t kPageBits = 1 << 18;
  static constexpr uint32_t kWordBits = 64;

  std::vector<uint64_t*> pages;  // in the query's node pool; null: no member there
};

// The words of the page that holds `record`; it is made when missing.
uint64_t* BitmapPage(RootQueryContext& root, RecordBitmap& bitmap, RecordId record);

inline void BitmapPageSet(uint64_t* page, RecordId record) {
  page[record % RecordBitmap::kPageBits / RecordBitmap::kWordBits] |=
      uint64_t{1} << (record % RecordBitmap::kWordBits);
}

// The highest member at or below `target`, or kNoRecord.
RecordId BitmapSeek(const RecordBitmap& bitmap, RecordId target);

}  // namespace kvo
