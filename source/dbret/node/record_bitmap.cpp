/*
 * Keeps a set of record ids as single bits in pages of 262144 records, each made when first asked
 * for, and searches it downwards from a target.
 */
#include "node/record_bitmap.h"

#include <algorithm>
#include <bit>

namespace kvo {
namespace {

constexpr uint32_t kPageBits = RecordBitmap::kPageBits;
constexpr uint32_t kWordBits = RecordBitmap::kWordBits;
constexpr uint32_t kPageWords = kPageBits / kWordBits;

}  // namespace

uint64_t* BitmapPage(RootQueryContext& root, RecordBitmap& bitmap, RecordId record) {
  const size_t number = record / kPageBits;
  if (number >= bitmap.pages.size()) bitmap.pages.resize(number + 1);
  uint64_t*& page = bitmap.pages[number];
  if (page == nullptr) page = QueryPoolArray<uint64_t>(root, QueryPool::kNodes, kPageWords).data();
  return page;
}

RecordId BitmapSeek(const RecordBitmap& bitmap, RecordId target) {
  if (bitmap.pages.empty()) return kNoRecord;
  const uint64_t last_bit = uint64_t{bitmap.pages.size()} * kPageBits - 1;
  // A target behind the last page is lowered to that page's last bit, which keeps the page index
  // inside the vector.
  target = static_cast<RecordId>(std::min<uint64_t>(target, last_bit));

  uint32_t word = target / kWordBits;
  // Masks off what lies above the target: for 69, in word 1, a shift by 58 leaves bits 0 to 5.
  uint64_t wanted = ~uint64_t{0} >> (kWordBits - 1 - target % kWordBits);
  for (;; --word, wanted = ~uint64_t{0}) {
    if (const uint64_t* page = bitmap.pages[word / kPageWords]; page == nullptr) {
      // Goes to the first word of the absent page, so that the step down lands in the page before
      // it.
      word -= word % kPageWords;
    } else if (const uint64_t members = page[word % kPageWords] & wanted; members != 0) {
      return word * kWordBits + static_cast<uint32_t>(std::bit_width(members)) - 1;
    }
    if (word == 0) return kNoRecord;
  }
}

}  // namespace kvo
