/*
 * Packs the hits of a record into 16-bit words, and unpacks them by the same layout.
 * HistHitsEncode writes a group for each column that has hits and a known encoding; HistHitsDecode
 * reads groups until the words run out, relying on each header for the encoding and size. Both
 * directions share the constants and the small helpers on Encoding, so a change to these or to one
 * side alone would make stored values read differently.
 */
#include "history/hit_values.h"

#include <algorithm>

namespace kvo {
namespace {

// What is stored of each hit, after the units that its column's index keeps.
enum class Encoding : uint8_t {
  kNone = 0,
  kDelta = 1,  // the distance from the hit before
  kSentence = 2,
  kSegment = 3,
  kSegmentSentence = 4,
  kWideDelta = 5,
};

// A number is stored in one unit, or in two when it needs more than a unit's low bits. The hit's
// length, which is never 0, fills the top bits of the last.
constexpr uint32_t kLengthBits = 6;
constexpr uint32_t kLongestHit = (1u << kLengthBits) - 1;
constexpr uint32_t kWordBits = 16;

// A group starts with column << 6 | encoding << 2 | words of the header. Its size follows.
constexpr uint32_t kColumnShift = 6;
constexpr uint32_t kEncodingShift = 2;
constexpr uint32_t kEncodingMask = 0xF;
constexpr uint32_t kHeaderWordsMask = 3;

Encoding EncodingOf(uint8_t unit_kind) {
  // Kinds pair up: 1 and 2 give kDelta, 3 and 4 kSentence, 5 and 6 kSegment, 7 and 8
  // kSegmentSentence.
  if (unit_kind >= 1 && unit_kind <= 8) return static_cast<Encoding>((unit_kind + 1) / 2);
  return unit_kind == 11 || unit_kind == 12 ? Encoding::kWideDelta : Encoding::kNone;
}

bool HasSegment(Encoding e) { return e == Encoding::kSegment || e == Encoding::kSegmentSentence; }
bool HasSentence(Encoding e) { return e == Encoding::kSentence || e == Encoding::kSegmentSentence; }
bool IsDelta(Encoding e) { return e == Encoding::kDelta || e == Encoding::kWideDelta; }
uint32_t UnitWords(Encoding e) { return e == Encoding::kWideDelta ? 2 : 1; }
// This gives 10 bits in one word, 26 in two.
uint32_t NumberBits(Encoding e) { return UnitWords(e) * kWordBits - kLengthBits; }

void PutUnit(uint32_t unit, uint32_t words, std::vector<uint16_t>& values) {
  values.push_back(static_cast<uint16_t>(unit));
  if (words > 1) values.push_back(static_cast<uint16_t>(unit >> kWordBits));
}

void PutHits(std::span<const NodeHit> hits, Encoding encoding, std::vector<uint16_t>& values) {
  const uint32_t bits = NumberBits(encoding);
  const uint32_t mask = (1u << bits) - 1;
  uint32_t base = 0;
  for (const NodeHit& hit : hits) {
    if (HasSegment(encoding)) values.push_back(hit.segment);
    if (HasSentence(encoding)) values.push_back(hit.sentence);
    // Delta encodings need the hits in ascending position, or this wraps. For the others `base`
    // stays 0 and the position itself is stored.
    uint32_t number = static_cast<uint32_t>(hit.position) - base;
    if (IsDelta(encoding)) base += number;
    // The first unit's length bits stay 0, which tells TakeHits that a second follows. In one-word
    // units, 2500 with length 3 becomes 452, then 2 | 3 << 10 = 3074. Such a pair holds 20 bits;
    // for a greater number the upper part is capped.
    if (number > mask) {
      PutUnit(number & mask, UnitWords(encoding), values);
      number = std::min(number >> bits, mask);
    }
    // A length of 0 would read as the first unit of a pair, so it is raised to 1; one over 63 is
    // stored as 63.
    PutUnit(number | std::clamp(hit.length, 1u, kLongestHit) << bits, UnitWords(encoding), values);
  }
}

uint16_t HistHitGroupHeader(uint32_t column, Encoding encoding, uint32_t header_words) {
  return static_cast<uint16_t>(column << kColumnShift |
                               static_cast<uint32_t>(encoding) << kEncodingShift | header_words);
}

void PutGroup(const ColumnHits& column, Encoding encoding, std::vector<uint16_t>& values) {
  const size_t start = values.size();
  values.push_back(HistHitGroupHeader(column.column, encoding, 2));
  values.push_back(0);
  PutHits(column.hits, encoding, values);
  // The size, which leaves out the header, is known only now. 70000 words need a third header
  // word: 4464 stays as the low half and 1 goes in behind it.
  const size_t size = values.size() - start - 2;
  values[start + 1] = static_cast<uint16_t>(size);
  if (size <= UINT16_MAX) return;
  values[start] = HistHitGroupHeader(column.column, encoding, 3);
  values.insert(values.begin() + static_cast<ptrdiff_t>(start + 2),
                static_cast<uint16_t>(size >> kWordBits));
}

// Beyond its end it reads zeros, and remembers that.
struct WordReader {
  std::span<const uint16_t> rest;
  bool is_overrun = false;

  uint32_t Take(uint32_t words) {
    uint32_t unit = 0;
    is_overrun |= rest.size() < words;
    for (uint32_t i = 0; i < words && !rest.empty(); ++i, rest = rest.subspan(1)) {
      unit |= uint32_t{rest.front()} << (i * kWordBits);
    }
    return unit;
  }
};

bool TakeHits(WordReader words, uint32_t column, Encoding encoding, std::vector<StoredHit>& hits) {
  const uint32_t bits = NumberBits(encoding);
  const uint32_t mask = (1u << bits) - 1;
  uint32_t position = 0;
  while (!words.rest.empty()) {
    StoredHit hit{};
    hit.column = column & YKS_MAX_COLUMN_ID;
    if (HasSegment(encoding)) hit.unit = static_cast<uint16_t>(words.Take(1));
    // Sentences are stored as they come and answered one higher.
    if (HasSentence(encoding)) hit.word = static_cast<uint16_t>(words.Take(1) + 1);
    uint32_t unit = words.Take(UnitWords(encoding));
    uint32_t number = unit & mask;
    if (unit >> bits == 0) {
      unit = words.Take(UnitWords(encoding));
      number |= (unit & mask) << bits;
    }
    position = IsDelta(encoding) ? position + number : number;
    hit.length = unit >> bits & kLongestHit;
    hit.offset = static_cast<uint16_t>(position);
    // A wide position fills two fields: 70000 becomes offset 4464 and word 1.
    if (encoding == Encoding::kWideDelta) {
      hit.unit = kWholeValueUnit;
      hit.word = static_cast<uint16_t>(position >> kWordBits);
    }
    hits.push_back(hit);
  }
  // A group that ends within a hit still adds that hit, made up with zeros, and then fails here.
  // After a failure `hits` is not to be used.
  return !words.is_overrun;
}

bool HistHitGroupParse(WordReader& words, std::vector<StoredHit>& hits) {
  const uint32_t header = words.Take(1);
  const auto encoding = static_cast<Encoding>(header >> kEncodingShift & kEncodingMask);
  const uint32_t header_words = header & kHeaderWordsMask;
  if (encoding == Encoding::kNone || encoding > Encoding::kWideDelta || header_words == 0) {
    return false;
  }
  // A header of one word has no size word: Take(0) gives 0, and the group is empty.
  const uint32_t size = words.Take(header_words - 1);
  if (words.is_overrun || size > words.rest.size()) return false;
  // TakeHits gets just this group's words, so a hit cut short cannot draw on the next group.
  const WordReader group{words.rest.first(size)};
  words.rest = words.rest.subspan(size);
  return TakeHits(group, header >> kColumnShift, encoding, hits);
}

}  // namespace

uint32_t HistHitsEncode(std::span<const ColumnHits> columns, std::vector<uint16_t>& values) {
  uint32_t count = 0;
  for (const ColumnHits& column : columns) {
    const Encoding encoding = EncodingOf(column.unit_kind);
    // Skipped columns are left out of the count too, so it matches the hits that were written.
    if (encoding == Encoding::kNone || column.hits.empty()) continue;
    PutGroup(column, encoding, values);
    count += static_cast<uint32_t>(column.hits.size());
  }
  return count;
}

bool HistHitsDecode(std::span<const uint16_t> values, std::vector<StoredHit>& hits) {
  for (WordReader words{values}; !words.rest.empty();) {
    if (!HistHitGroupParse(words, hits)) return Fail(ErrorCode::kInternal, "HistHitGroupParse");
  }
  return true;
}

}  // namespace kvo
