/*
 * Checks, compares and sorts the entries of a sort. A SortKeyTable first learns the key types of
 * the databases through SortKeyTableAdmit and SortKeyTableMerge, and from them derives which
 * shortcuts a comparison may take. SortSlots then sorts by SortsBefore, which falls back on
 * SortKeyCompare where prefixes do not settle the matter. The table must therefore be complete
 * before the first comparison.
 */
#include "order/sort_entry.h"

#include <algorithm>

namespace kvo {
namespace {

constexpr uint32_t kComparisonsPerLook = 64 * 1024;

// Ends a sort that the watch stopped. It never leaves SortSlots.
struct SortStopped {};

}  // namespace

bool IsKeyBlock(std::span<const char> bytes, size_t key_count) {
  for (size_t key = 0; key < key_count; ++key) {
    if (bytes.size() < kItemHeadBytes) return false;
    const char* item = bytes.data();
    const size_t length = ItemKeyLength(item);
    if (length > bytes.size() - kItemHeadBytes) return false;
    // A length byte of 0 reads as 256, so `length` is at least 1 and the last byte exists.
    const bool is_whole = ItemType(item) == YKS_KEY_STRING ? ItemKey(item)[length - 1] == '\0'
                                                           : KeyWidth(ItemType(item)) == length;
    if (!is_whole) return false;
    bytes = bytes.subspan(kItemHeadBytes + length);
  }
  return true;
}

void SortKeyTableAdmit(SortKeyTable& table, size_t key, KeyType type) {
  SortKeyTable::Key& known = table.keys[key];
  if (!known.type) {
    known.type = type;
    known.compare = KeyComparator(type, known.ascending);
    table.prefix_is_all = table.keys.size() == 1 && PrefixIsWholeKey(type);
  } else if (known.type != type) {
    // Prefixes made from different types cannot be set against each other, so comparisons must
    // read the keys themselves from now on.
    if (key == 0) table.prefixes_compare = table.prefix_is_all = false;
    if (IsNumberKey(*known.type) != IsNumberKey(type)) table.is_transitive = false;
  }
}

void SortKeyTableMerge(SortKeyTable& table, const SortKeyTable& other) {
  for (size_t key = 0; key < other.keys.size(); ++key) {
    if (other.keys[key].type) SortKeyTableAdmit(table, key, *other.keys[key].type);
  }
  // The other table names just the first type it met for a key. Had it met a second one, replaying
  // the first would not show that, so its flags are carried over too.
  if (!other.prefixes_compare) table.prefixes_compare = table.prefix_is_all = false;
  table.is_transitive &= other.is_transitive;
}

int SortKeyCompare(const SortKeyTable& table, const char* a_entry, const char* b_entry) {
  const char* a = SortKeyBlock(a_entry);
  const char* b = SortKeyBlock(b_entry);
  for (const SortKeyTable::Key& key : table.keys) {
    const KeyType type = ItemType(a);
    int order = 0;
    if (type != ItemType(b)) {
      order = SortKeyCompareMixed(type, ItemKey(a), ItemType(b), ItemKey(b), key.ascending);
    } else {
      // The stored comparator is for the type admitted first; two entries may share another type
      // and then need that type's own.
      const YKF_KeyCompare compare =
          type == key.type ? key.compare : KeyComparator(type, key.ascending);
      order = compare(ItemKey(a), ItemKey(b));
    }
    if (order != 0) return order;
    a = NextItem(a);
    b = NextItem(b);
  }
  return 0;
}

bool SortSlots(const SortKeyTable& table, std::span<SortSlot> slots, Watch& watch) {
  const SortsBefore before{table};
  uint32_t comparisons = 0;
  // Captures by reference, so the copies that the algorithms make of it all count in the one
  // `comparisons`.
  const auto watched = [&](const SortSlot& a, const SortSlot& b) {
    if (++comparisons == kComparisonsPerLook) {
      comparisons = 0;
      // An exception is the one way out of a standard sort from within a comparison.
      if (MustStop(watch)) throw SortStopped{};
    }
    return before(a, b);
  };
  try {
    if (table.is_transitive) {
      std::sort(slots.begin(), slots.end(), watched);
    } else {
      // A heap sort stays inside its array whatever the comparisons answer.
      std::make_heap(slots.begin(), slots.end(), watched);
      std::sort_heap(slots.begin(), slots.end(), watched);
    }
  } catch (const SortStopped&) {
    return false;
  }
  return true;
}

}  // namespace kvo
