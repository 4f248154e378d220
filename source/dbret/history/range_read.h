// Reading records of a stored result by their place in the delivered order, with their hits.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "history/rethistkit.h"

namespace kvo {

struct HistResultItem {
  uint32_t position = 0;  // in the delivered order, from 1
  RecordId record = kNoRecord;
  float weight = 0;
  uint32_t hits_offset = 0;                     // in its section
  uint32_t hits_size = 0;                       // 0: the section keeps no hits for it
  const HistDatabaseRecord* section = nullptr;  // lives as long as the handle
};

// The items of the positions that exist, in the order asked; kBeyondResult when none does. A
// position 0 ends the list. An incremental result is first searched, and sorted, as far as they
// reach. The handle's entry is brought up to date.
std::optional<std::vector<HistResultItem>> HistResultReadRange(HistHandle& handle,
                                                               std::span<const uint32_t> positions);

// The unit of a hit whose `word` and `offset` are the high and low half of one position.
inline constexpr uint16_t kWholeValueUnit = 0xFFFF;

struct StoredHit {
  uint16_t column : 10;
  uint16_t length : 6;  // positions, at most 63
  uint16_t unit;        // segment
  uint16_t word;        // sentence + 1; 0 when the index keeps none
  uint16_t offset;      // position
};

// Replaces `hits` by the item's, in order of column and then of place.
bool HistSectRead(HistHandle& handle, const HistResultItem& item, std::vector<StoredHit>& hits);

// The words that a query found in one column, in ascending byte order and without their marks.
struct HistTermGroup {
  uint32_t column = 0;
  std::vector<std::string> words;
};

// What stands in for hits in a section that keeps none, of whatever form.
std::optional<std::vector<HistTermGroup>> HistSectReadDb(HistHandle& handle,
                                                         const HistDatabaseRecord& section);

}  // namespace kvo
