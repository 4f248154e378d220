// What a sort moves about, and the one order in which it puts it.
//
// An entry is a head and a SortKeyBlock, padded with zeros to whole words. The block has an item
// for each key: a length byte (0: 256), the key's type, and the key.
#pragma once

#include <span>
#include <vector>

#include "base/ids.h"
#include "base/watch.h"
#include "order/typed_key.h"

namespace kvo {

inline constexpr size_t kWordBytes = 4;
inline constexpr size_t kItemHeadBytes = 2;
inline constexpr size_t kMostKeyBytes = 256;
inline constexpr size_t kMostSortKeys = 1000;  // so that an entry's words fit its head

constexpr size_t WordsFor(size_t bytes) { return (bytes + kWordBytes - 1) / kWordBytes; }

struct EntryHead {
  uint32_t place;  // the record's stored position, or whatever the caller knows it by
  RecordId record;
  float weight;
  uint16_t sequence;  // its database's place in the request
  uint16_t words;     // of the whole entry
};
static_assert(sizeof(EntryHead) == 16);
static_assert(WordsFor(sizeof(EntryHead) + kMostSortKeys * (kItemHeadBytes + kMostKeyBytes)) <=
              UINT16_MAX);

inline EntryHead HeadOf(const char* entry) { return LoadKey<EntryHead>(entry); }
inline std::span<const char> EntryBytes(const char* entry) {
  return {entry, HeadOf(entry).words * kWordBytes};
}
inline const char* SortKeyBlock(const char* entry) { return entry + sizeof(EntryHead); }

inline size_t ItemKeyLength(const char* item) {
  return item[0] == 0 ? kMostKeyBytes : static_cast<uint8_t>(item[0]);
}
inline KeyType ItemType(const char* item) { return static_cast<KeyType>(item[1]); }
inline const char* ItemKey(const char* item) { return item + kItemHeadBytes; }
inline const char* NextItem(const char* item) { return ItemKey(item) + ItemKeyLength(item); }

// Whether bytes that were read from a file start with a block of so many well-formed keys.
bool IsKeyBlock(std::span<const char> bytes, size_t key_count);

// An entry with the prefix of its first key, which settles most comparisons by itself.
struct SortSlot {
  KeyPrefix prefix;
  const char* entry;
};

// How the entries of one sort compare.
struct SortKeyTable {
  struct Key {
    bool ascending;
    std::optional<KeyType> type{};  // in the first database that has values for it
    YKF_KeyCompare compare = nullptr;
  };
  std::vector<Key> keys;
  bool prefixes_compare = true;  // the first key has one type in all databases
  bool prefix_is_all = false;    // entries with equal prefixes are equal in all keys
  // Cleared when a key is a number here and a text there: 9 < 10 < "5" < 9.
  bool is_transitive = true;
  bool ties_by_place = false;  // the lower place wins a tie, not the higher record id
};

// Notes that some database has values of `type` for a key.
void SortKeyTableAdmit(SortKeyTable& table, size_t key, KeyType type);
// Notes all that another table of the same keys has been told.
void SortKeyTableMerge(SortKeyTable& table, const SortKeyTable& other);

// Negative, 0 or positive, by the keys alone.
int SortKeyCompare(const SortKeyTable& table, const char* a_entry, const char* b_entry);

inline SortSlot SlotOf(const SortKeyTable& table, const char* entry) {
  const char* item = SortKeyBlock(entry);
  const auto prefix = [&](auto type) {
    return PrefixOf<type()>(ItemKey(item), table.keys.front().ascending);
  };
  return {WithKeyType(ItemType(item), prefix), entry};
}

// The whole order: no two entries of a sort are equal in it.
struct SortsBefore {
  const SortKeyTable& table;

  bool operator()(const SortSlot& a, const SortSlot& b) const {
    if (a.prefix != b.prefix && table.prefixes_compare) return a.prefix < b.prefix;
    if (!table.prefix_is_all) {
      if (const int order = SortKeyCompare(table, a.entry, b.entry)) return order < 0;
    }
    const EntryHead x = HeadOf(a.entry);
    const EntryHead y = HeadOf(b.entry);
    if (table.ties_by_place) return x.place < y.place;
    if (x.record != y.record) return x.record > y.record;
    return x.sequence != y.sequence ? x.sequence < y.sequence : x.place < y.place;
  }
};

// Looks at the watch after every so many comparisons, however many the slots: false, with the
// reason, when it says stop, and the slots are then in no particular order.
bool SortSlots(const SortKeyTable& table, std::span<SortSlot> slots, Watch& watch);

}  // namespace kvo
