// Numbers distinct texts from 0, in the order in which they are first seen, and keeps a value with
// each. A load asks it about every word of every record, so a hit touches one slot and one entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kernel {

template <typename Value>
struct TextTable {
  struct Entry {
    std::string text;
    Value value;
  };
  struct Slot {
    uint32_t hash = 0;
    uint32_t entry = 0;  // its number plus 1; 0: the slot is free
  };

  std::vector<Entry> entries;
  std::vector<Slot> slots = std::vector<Slot>(1);  // a power of two, never more than half taken
};

template <typename Slot>
void DoubleSlots(std::vector<Slot>& slots) {
  std::vector<Slot> doubled(2 * slots.size());
  const size_t mask = doubled.size() - 1;
  for (const Slot& slot : slots) {
    if (slot.entry == 0) continue;
    size_t place = slot.hash & mask;
    while (doubled[place].entry != 0) place = (place + 1) & mask;
    doubled[place] = slot;
  }
  slots.swap(doubled);
}

// The number of the text, which is added when it is new.
template <typename Value>
uint32_t NumberOf(TextTable<Value>& table, std::string_view text) {
  if (table.slots.size() < 2 * (table.entries.size() + 1)) DoubleSlots(table.slots);
  const auto hash = static_cast<uint32_t>(std::hash<std::string_view>()(text));
  const size_t mask = table.slots.size() - 1;
  for (size_t place = hash & mask;; place = (place + 1) & mask) {
    auto& slot = table.slots[place];
    if (slot.entry == 0) {
      table.entries.push_back({std::string(text), {}});
      slot = {hash, static_cast<uint32_t>(table.entries.size())};
    }
    if (slot.hash == hash && table.entries[slot.entry - 1].text == text) return slot.entry - 1;
  }
}

// Valid until the next text is added.
template <typename Value>
Value& FindOrAdd(TextTable<Value>& table, std::string_view text) {
  const uint32_t number = NumberOf(table, text);
  return table.entries[number].value;
}

}  // namespace kernel
