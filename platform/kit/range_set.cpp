// Sets of record ids. A set may come from a damaged file: whatever its words are, no call reads
// outside it and every walk ends.
#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "allocation.h"
#include "characters.h"
#include "error.h"

using namespace kit;

namespace {

constexpr char kItemSeparator = '\1';
constexpr char kRangeSeparator = '\2';
constexpr size_t kRangeWords = 3;

using Words = std::span<const uint32_t>;

// One id or one range of a set.
struct Run {
  uint32_t first;
  uint32_t last;
  size_t words;
};

Run RunStartingAt(Words set, size_t at) {
  if (set.size() - at >= kRangeWords && set[at + 1] == 0) {
    return {set[at], set[at + 2], kRangeWords};
  }
  return {set[at], set[at], 1};
}

Run RunEndingBefore(Words set, size_t end) {
  const bool is_range = end >= kRangeWords && set[end - 2] == 0;
  return RunStartingAt(set.first(end), end - (is_range ? kRangeWords : 1));
}

// Writes the ids from `first` to `last` in the fewest words, and answers the end of those.
uint32_t* WriteRun(uint32_t* out, uint32_t first, uint32_t last) {
  if (first > last) return out;
  *out++ = first;
  if (last - first > 1) *out++ = 0;
  if (last > first) *out++ = last;
  return out;
}

std::optional<uint32_t> ParseId(std::string_view text) {
  text = TrimSpace(text);
  uint32_t id = 0;
  const size_t digits = Y_GetDigitalValue(text.data(), std::ssize(text), 0, UINT32_MAX, &id);
  if (digits == 0 || digits != text.size()) return std::nullopt;
  return id;
}

// Writes "id" or "id<range separator>id"; null when the item is neither.
uint32_t* ParseItem(std::string_view item, uint32_t* out) {
  if (TrimSpace(item).empty()) return out;
  if (item.back() == kRangeSeparator) item.remove_suffix(1);
  const size_t separator = item.find(kRangeSeparator);
  const std::optional<uint32_t> one = ParseId(item.substr(0, separator));
  const std::optional<uint32_t> other =
      separator == item.npos ? one : ParseId(item.substr(separator + 1));
  if (!one || !other) return nullptr;
  return WriteRun(out, std::max(std::min(*one, *other), 1u), std::max(*one, *other));
}

// Brings the ranges before the single ids, and answers where those begin.
size_t GatherRanges(std::span<uint32_t> set) {
  size_t end = 0;
  for (size_t at = 0; at < set.size();) {
    const size_t words = RunStartingAt(set, at).words;
    for (size_t i = 0; words == kRangeWords && i < words; ++i) std::swap(set[end++], set[at + i]);
    at += words;
  }
  return end;
}

// Joins the neighbours among runs that are ordered by their first id, cuts them to the ids from
// `low` to `high`, and answers the new length.
size_t JoinRuns(std::span<uint32_t> set, uint32_t low, uint32_t high) {
  uint32_t* out = set.data();
  for (size_t at = 0; at < set.size();) {
    Run joined = RunStartingAt(set, at);
    for (at += joined.words; at < set.size();) {
      const Run next = RunStartingAt(set, at);
      if (next.first > uint64_t{joined.last} + 1) break;
      joined.last = std::max(joined.last, next.last);
      at += next.words;
    }
    out = WriteRun(out, std::max({joined.first, low, 1u}), std::min(joined.last, high));
  }
  return static_cast<size_t>(out - set.data());
}

int CompareFirstIds(const void* a, const void* b, void*) {
  const uint32_t one = *static_cast<const uint32_t*>(a);
  const uint32_t other = *static_cast<const uint32_t*>(b);
  return (one > other) - (one < other);
}

// Orders runs of one and of three words where they lie, since the caller has no way to hear of a
// failed allocation. Once no two runs overlap, a range can pass through a plain sort of the words
// as first, first, last: it is then the only place where a word repeats.
size_t OrderRuns(std::span<uint32_t> set) {
  const size_t singles = GatherRanges(set);
  Y_QuickSort(set.data(), singles / kRangeWords, kRangeWords * sizeof(uint32_t), CompareFirstIds,
              nullptr);
  const size_t ranges = JoinRuns(set.first(singles), 1, UINT32_MAX);

  std::ranges::sort(set.subspan(singles));
  size_t length = ranges;
  uint32_t previous = 0;
  for (const uint32_t id : set.subspan(singles)) {
    if (id != previous && !Y_LocateRangeNo(set.data(), ranges, id)) set[length++] = id;
    previous = id;
  }

  for (size_t at = 1; at < ranges; ++at) {
    if (set[at] == 0) set[at] = set[at - 1];
  }
  std::ranges::sort(set.first(length));
  for (size_t at = 1; at < length; ++at) {
    if (set[at] == set[at - 1]) set[at] = 0;
  }
  return length;
}

constexpr uint32_t kBitsPerByte = 7;
constexpr uint8_t kMoreBytesFollow = 0x80;

}  // namespace

uint32_t* Y_MakeRangeSet(const char* text, size_t* length) {
  // Every word takes at least one character of the text.
  std::string_view rest = Text(text);
  Owned<uint32_t> set = Make<uint32_t>(rest.size() * sizeof(uint32_t));
  if (!set) return nullptr;
  uint32_t* out = set.get();
  while (!rest.empty()) {
    const size_t end = std::min(rest.find(kItemSeparator), rest.size());
    out = ParseItem(rest.substr(0, end), out);
    if (!out) {
      Fail(Y_ERROR_NUMBER, rest.data());
      return nullptr;
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  *length = static_cast<size_t>(out - set.get());
  return set.release();
}

size_t Y_SortRangeSet(uint32_t* set, size_t length, uint32_t low, uint32_t high) {
  return JoinRuns({set, OrderRuns({set, length})}, low, high);
}

int Y_LocateRangeNo(const uint32_t* set, size_t length, uint32_t id) {
  // Finds the first word that is not below the id; a range's 0 stands for the word before it.
  size_t low = 0;
  for (size_t high = length; low < high;) {
    const size_t middle = low + (high - low) / 2;
    if ((set[middle] == 0 && middle > 0 ? set[middle - 1] : set[middle]) < id) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return id != 0 && low < length && (set[low] == id || (low > 0 && set[low - 1] == 0));
}

uint32_t Y_SeekRangeNo(const uint32_t* set, size_t length, uint32_t index, tagHYRANGEWALK* walk) {
  for (*walk = {}; walk->passed < length;) {
    const Run run = RunStartingAt({set, length}, walk->passed);
    if (run.first <= run.last) {
      if (index <= run.last - run.first) return walk->id = run.first + index;
      index -= run.last - run.first + 1;
    }
    walk->passed += run.words;
  }
  return 0;
}

uint32_t Y_GetNextRangeNo(const uint32_t* set, size_t length, tagHYRANGEWALK* walk) {
  while (walk->passed < length) {
    const Run run = RunStartingAt({set, length}, walk->passed);
    if (walk->id < run.last) return walk->id = std::max(walk->id + 1, run.first);
    walk->passed += run.words;
  }
  return 0;
}

uint32_t Y_GetBackRangeNo(const uint32_t* set, size_t length, uint32_t ceiling,
                          tagHYRANGEWALK* walk) {
  while (walk->passed < length) {
    const Run run = RunEndingBefore({set, length}, length - walk->passed);
    if (run.first <= ceiling) return walk->id = std::min(ceiling, run.last);
    walk->passed += run.words;
  }
  return 0;
}

size_t Y_CompressINT32(uint32_t value, uint8_t* bytes) {
  size_t count = 0;
  for (; value >= kMoreBytesFollow; value >>= kBitsPerByte) {
    bytes[count++] = static_cast<uint8_t>(value | kMoreBytesFollow);
  }
  bytes[count++] = static_cast<uint8_t>(value);
  return count;
}

size_t Y_UncompressINT32(const uint8_t* bytes, size_t size, uint32_t* value) {
  uint32_t sum = 0;
  for (size_t at = 0; at < std::min<size_t>(size, Y_COMPRESSED_INT32_SIZE); ++at) {
    sum |= (bytes[at] & (kMoreBytesFollow - 1u)) << (kBitsPerByte * at);
    if (bytes[at] < kMoreBytesFollow) {
      *value = sum;
      return at + 1;
    }
  }
  return 0;
}
