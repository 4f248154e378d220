/*
 * Checks the kit's balanced tree, quicksort, heap, range sets and compressed integers. The tree
 * and the range sets run beside a `std::set` that receives the same changes, and the quicksort
 * beside `std::sort`, so a difference in any answer shows up. The random generators have fixed
 * seeds, which makes a failing step repeatable. The comparison callbacks turn the kit's untyped
 * pointers back into the items of each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "jxrkit.h"

namespace {

using Ids = std::vector<uint32_t>;

// `links` must stay the first member, because `KeyOf` casts a node's address straight to an
// `Item`. The tree links these nodes in place, so the vector that holds them must not reallocate
// while the tree is in use.
struct Item {
  tagS_AVLNode links;
  uint32_t key;
};

uint32_t KeyOf(const tagS_AVLNode* node) { return reinterpret_cast<const Item*>(node)->key; }

// The unsigned difference has the right sign only while keys lie less than 2^31 apart. Here they
// are below 300: 3 against 7 wraps to 4294967292, which becomes -4 as an int.
int CompareKey(const void* key, const tagS_AVLNode* node, void*) {
  return static_cast<int>(*static_cast<const uint32_t*>(key) - KeyOf(node));
}

// Counts an empty tree as 0 and checks on the way up that the two sides of each node differ by at
// most one level.
int BalancedHeight(const tagS_AVLNode* node) {
  if (node == nullptr) return 0;
  const int left = BalancedHeight(node->left);
  const int right = BalancedHeight(node->right);
  EXPECT_LE(std::abs(left - right), 1);
  return 1 + std::max(left, right);
}

TEST(Trees, StayOrderedAndBalanced) {
  std::mt19937 random(1);
  std::vector<Item> items(5000);
  std::set<uint32_t> model;
  tagS_AVLNode* root = nullptr;
  for (Item& item : items) {
    // With 5000 steps on 300 keys, many inserts meet a key that is already there and many
    // deletions meet one that is not. An insert returns the new node's own address only if it
    // linked that node.
    const uint32_t key = item.key = random() % 300;
    ASSERT_EQ(Y_AVLSearchTree(root, &key, CompareKey, nullptr) != nullptr, model.contains(key));
    if (random() % 2 == 0) {
      ASSERT_EQ(Y_AVLInsertTree(&root, &key, &item.links, CompareKey, nullptr) == &item.links,
                model.insert(key).second);
    } else {
      ASSERT_EQ(Y_AVLDeleteNode(&root, &key, CompareKey, nullptr) != nullptr,
                model.erase(key) == 1);
    }
    BalancedHeight(root);
  }
  Ids keys;
  const auto collect = [](tagS_AVLNode* node, void* out) {
    static_cast<Ids*>(out)->push_back(KeyOf(node));
    return 1;
  };
  Y_AVLTravelTree(root, collect, &keys);
  EXPECT_EQ(keys, Ids(model.begin(), model.end()));
}

// Comparing instead of subtracting keeps the sign right over the full range of `uint32_t`, and
// also works for byte arrays.
template <typename T>
int Ascending(const void* a, const void* b, void*) {
  const auto order = *static_cast<const T*>(a) <=> *static_cast<const T*>(b);
  return (order > 0) - (order < 0);
}

TEST(Sorting, OrdersItemsOfAnOddSize) {
  using Bytes = std::array<uint8_t, 15>;
  std::mt19937 random(1);
  for (const size_t count : {0, 1, 2, 13, 14, 1000}) {
    for (const uint32_t kinds : {1, 2, 256}) {
      std::vector<Bytes> items(count);
      // One byte value fills the whole item, so a swap that moved only part of the 15 bytes would
      // leave a mixed item and fail the comparison. With `kinds` at 1 all items are equal.
      for (Bytes& item : items) item.fill(static_cast<uint8_t>(random() % kinds));
      std::vector<Bytes> expected = items;
      std::sort(expected.begin(), expected.end());
      Y_QuickSort(items.data(), count, sizeof(Bytes), Ascending<Bytes>, nullptr);
      EXPECT_EQ(items, expected);
    }
  }
}

// Decides an item's value only when it has to, always so as to make the pivot a bad one.
TEST(Sorting, StaysFastAgainstAnAdversary) {
  static constexpr uint32_t kCount = 4096;
  struct Adversary {
    // `kCount` marks a value as undecided. Decided values count up from 0, so an undecided item
    // compares greater than each decided one.
    Ids values = Ids(kCount, kCount);
    uint32_t decided = 0, suspect = 0, comparisons = 0;
  } adversary;
  const auto compare = [](const void* a, const void* b, void* context) {
    auto& [values, decided, suspect, comparisons] = *static_cast<Adversary*>(context);
    const uint32_t x = *static_cast<const uint32_t*>(a), y = *static_cast<const uint32_t*>(b);
    ++comparisons;
    // Of two undecided items, the suspected pivot gets the next value, which is lower than all
    // those still to be given out. The item left undecided becomes the new suspect, since a pivot
    // is compared again and again.
    if (values[x] == kCount && values[y] == kCount) values[x == suspect ? x : y] = decided++;
    if (values[x] == kCount || values[y] == kCount) suspect = values[x] == kCount ? x : y;
    return static_cast<int>(values[x] - values[y]);
  };
  Ids items(kCount);
  std::iota(items.begin(), items.end(), 0);
  Y_QuickSort(items.data(), kCount, sizeof(uint32_t), compare, &adversary);
  // The limit is 245,760 comparisons, while a quadratic sort would need about 8 million.
  EXPECT_LT(adversary.comparisons, kCount * 60);
  EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [&](uint32_t x, uint32_t y) {
    return adversary.values[x] < adversary.values[y];
  }));
}

TEST(Sorting, AHeapKeepsTheLeastItems) {
  Ids heap;
  for (uint32_t step = 0; step < 101; ++step) {
    // 37 and 101 have no common factor, so each number from 0 to 100 comes up once: 50, 87, 23,
    // 60, 97, 33 and so on.
    const uint32_t item = (step * 37 + 50) % 101;
    const bool appended = heap.size() < 5;
    // The greatest item kept is at the front. After the first five that is 97, so 33 replaces it,
    // whereas an item above the front is passed over.
    if (!appended && item > heap.front()) continue;
    (appended ? heap.emplace_back() : heap.front()) = item;
    Y_HSortRenew(heap.data(), heap.size(), sizeof item, appended, Ascending<uint32_t>, nullptr);
  }
  Y_HSortEject(heap.data(), heap.size(), sizeof(uint32_t), Ascending<uint32_t>, nullptr);
  EXPECT_EQ(heap, (Ids{0, 1, 2, 3, 4}));
}

// Puts the codes 1 and 2 in place of comma and dash, the form that `Y_MakeRangeSet` reads. A zero
// between two numbers of the result marks a range, so a lone {0} cannot be a real set and stands
// for unreadable text.
Ids ParsedSet(std::string text, uint32_t low = 1, uint32_t high = UINT32_MAX) {
  std::replace(text.begin(), text.end(), ',', '\1');
  std::replace(text.begin(), text.end(), '-', '\2');
  size_t length = 0;
  uint32_t* words = Y_MakeRangeSet(text.c_str(), &length);
  if (words == nullptr) return {0};
  Ids set(words, words + Y_SortRangeSet(words, length, low, high));
  Y_MemFree(words);
  return set;
}

TEST(RangeSets, AreReadMergedAndCut) {
  // 7-5 is turned round, 0 is cut off by the low bound and the empty item is skipped. Then 3, 4
  // and 5-7 join into one range from 3 to 7.
  EXPECT_EQ(ParsedSet("9, 3 ,0,7-5,,4"), (Ids{3, 0, 7, 9}));
  EXPECT_EQ(ParsedSet("0-4294967295,4294967295"), (Ids{1, 0, UINT32_MAX}));
  // The range 20-30 is cut to 20-21, which is stored as two plain numbers without the zero.
  EXPECT_EQ(ParsedSet("1-10,20-30", 10, 21), (Ids{10, 20, 21}));
  EXPECT_EQ(ParsedSet(""), Ids{});
  for (const char* bad : {"1,x", "4294967296", "1-2-3", "-5"}) {
    EXPECT_EQ(ParsedSet(bad), Ids{0}) << bad;
    EXPECT_EQ(Y_GetLastError(), Y_ERROR_NUMBER);
  }
}

TEST(RangeSets, AgreeWithAPlainSet) {
  std::mt19937 random(1);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    std::set<uint32_t> model;
    for (int item = 0; item < round % 25; ++item) {
      const uint32_t first = 1 + random() % 90;
      const uint32_t last = first + (random() % 3 == 0 ? random() % 9 : 0);
      text += std::to_string(first) + "-" + std::to_string(last) + ",";
      for (uint32_t id = first; id <= last; ++id) model.insert(id);
    }
    SCOPED_TRACE(text);
    const Ids set = ParsedSet(text);
    const Ids ids(model.begin(), model.end());

    tagHYRANGEWALK down{}, up{};
    // The highest possible member is 98, so the walk starts above the set. The same `down` cursor
    // is handed on while `id` falls, and each answer must be the greatest member not above `id`,
    // or 0 if there is none.
    for (uint32_t id = 100; id > 0; --id) {
      const auto above = model.upper_bound(id);
      ASSERT_EQ(Y_LocateRangeNo(set.data(), set.size(), id) != 0, model.contains(id));
      ASSERT_EQ(Y_GetBackRangeNo(set.data(), set.size(), id, &down),
                above == model.begin() ? 0 : *std::prev(above));
    }
    // `start` counts members, not stored words. It may equal the size of the set, and then the
    // walk must end at once.
    const uint32_t start = random() % (ids.size() + 1);
    Ids walked;
    for (uint32_t id = Y_SeekRangeNo(set.data(), set.size(), start, &up); id != 0;
         id = Y_GetNextRangeNo(set.data(), set.size(), &up)) {
      walked.push_back(id);
    }
    ASSERT_EQ(walked, Ids(ids.begin() + start, ids.end()));
  }
}

// Four bytes carry 28 bits, so 1 << 28 is the first value that needs a fifth.
TEST(Compression, TakesSevenBitsAByte) {
  for (const auto& [value, size] :
       {std::pair<uint32_t, size_t>{0, 1}, {127, 1}, {128, 2}, {1 << 28, 5}, {UINT32_MAX, 5}}) {
    uint8_t bytes[Y_COMPRESSED_INT32_SIZE];
    uint32_t read = 1;
    ASSERT_EQ(Y_CompressINT32(value, bytes), size);
    // Input that is one byte short must be refused with 0.
    EXPECT_EQ(Y_UncompressINT32(bytes, size - 1, &read), 0u);
    EXPECT_EQ(Y_UncompressINT32(bytes, size, &read), size);
    EXPECT_EQ(read, value);
  }
}

}  // namespace
