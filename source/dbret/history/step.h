// What "%u.STEP" holds of a result of records: its sections, its triple table and its order.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "history/handle_state.h"

namespace kvo {

// Sets what an entry says of all its sections together.
bool HistRecordsSum(std::span<const HistDatabaseRecord> sections, HistEntry& entry);

// The rest want the result's lock held, and the handle's entry fresh.

// Loads the handle's records, whose `hit_count` becomes the number of records that each holds.
bool HistRecordsIndexLoad(HistHandle& handle);

// The stored position of a delivered one, which exists.
std::optional<uint32_t> HistStoredPosition(HistHandle& handle, uint32_t position);
// The whole delivered order.
std::optional<std::vector<uint32_t>> HistOrderLoad(HistHandle& handle);
// Fits an order made for the sections as they were `before` to what they hold `now`. The records
// found since follow in stored order, unless the order had left records out.
void HistOrderGrow(std::vector<uint32_t>& order, std::span<const HistDatabaseRecord> before,
                   std::span<const HistDatabaseRecord> now);

// Makes `entry` the result's, with the handle's records if it is incremental, and with `order`
// unless that is null. They are written beside those that hold, so the entry switches all at once.
bool HistStepStore(HistHandle& handle, HistEntry entry, const std::vector<uint32_t>* order);

inline bool HasListedOrder(const HistEntry& entry) {
  return entry.order_offset != kStoredOrder && entry.order_offset != kReversedOrder;
}

// Finds the section of a stored position.
struct HistPlaces {
  explicit HistPlaces(std::span<const HistDatabaseRecord> sections);

  struct Place {
    size_t section;
    uint32_t index;  // within it, from 0
  };
  Place Find(uint32_t position) const;
  uint32_t total() const { return starts.back(); }

  std::vector<uint32_t> starts;  // the records before each section, and then all of them
};

}  // namespace kvo
