/*
 * Stores a result made of words in the step file, as term records followed by an index of
 * fixed-size entries that lead to them. Appending writes a record at once and collects its index
 * entry in memory; the commit appends the index and puts its offset in the result's entry. Reading
 * computes where a position's index entry lies and fetches just that one record. HistTermsBegin
 * has to come before an append or the commit, since both use the state that it makes.
 */
#include "history/terms.h"

#include "history/file_image.h"
#include "history/handle_state.h"

namespace kvo {
namespace {

constexpr size_t kLongestTerm = UINT8_MAX;

// A record is stored as far as its text's zero and five more zeros.
struct HistTermRecord {
  uint32_t record_count = 0;
  uint32_t reserved = 0;
  uint32_t total_low = 0;
  uint32_t total_high = 0;
  uint16_t attribute = 0;
  char text[kLongestTerm + 7] = {};
};
static_assert(sizeof(HistTermRecord) == 280);

// The 18 bytes ahead of the text and six closing zeros: a word of 4 bytes takes 28, the longest
// 279 of the struct's 280.
constexpr size_t kRecordOverhead = 24;
// An entry of the index is its record's offset and the length of its text.
constexpr size_t kIndexEntrySize = sizeof(uint32_t) + sizeof(uint8_t);

std::span<std::byte> StoredBytes(HistTermRecord& record, size_t length) {
  return std::as_writable_bytes(std::span(&record, 1)).first(kRecordOverhead + length);
}

// Cuts between characters only: 300 bytes of two-byte characters become 254, not 255.
std::string_view CutToFit(std::string_view text, Charset charset) {
  if (text.size() <= kLongestTerm) return text;
  size_t length = 0;
  while (length + CharLength(text, length, charset) <= kLongestTerm) {
    length += CharLength(text, length, charset);
  }
  return text.substr(0, length);
}

bool WriteTerm(const File& step, HistTermsState& terms, const HistTerm& term) {
  const std::string_view text = CutToFit(term.text, terms.charset);
  HistTermRecord record{.record_count = term.record_count,
                        .total_low = static_cast<uint32_t>(term.total_count),
                        .total_high = static_cast<uint32_t>(term.total_count >> 32),
                        .attribute = term.attribute};
  SetField(record.text, text);
  const std::span<const std::byte> bytes = StoredBytes(record, text.size());
  // Compared by subtraction, since the sum could wrap in 32 bits.
  if (bytes.size() > UINT32_MAX - terms.next_offset) return Fail(ErrorCode::kFileTooLarge);
  if (!FileWriteBytes(step, bytes)) return false;
  // Index and count follow the write, so a record whose write failed is not listed.
  ImageAppend(terms.index, terms.next_offset);
  ImageAppend(terms.index, static_cast<uint8_t>(text.size()));
  terms.next_offset += static_cast<uint32_t>(bytes.size());
  ++terms.count;
  return true;
}

}  // namespace

// A later call changes the charset and limit but keeps the terms already appended.
void HistTermsBegin(HistHandle& handle, Charset charset, uint32_t limit) {
  std::optional<HistTermsState>& terms = handle.state->build.terms;
  if (!terms) terms = HistTermsState{};
  terms->charset = charset;
  terms->limit = limit;
}

bool HistTermAppend(HistHandle& handle, const HistTerm& term) {
  HistTermsState& terms = *handle.state->build.terms;
  if (!HistHandleIsSound(handle)) return false;
  // Reaching the limit leaves the handle unmarked, whereas a failed write below sets its error.
  if (terms.count >= terms.limit) return Fail(ErrorCode::kWordLimit);
  if (HistStepCreate(handle) && WriteTerm(handle.state->step, terms, term)) return true;
  HistHandleSetError(handle);
  return false;
}

bool HistTermsCommit(HistHandle& handle, HistEntry& entry) {
  const HistTermsState& terms = *handle.state->build.terms;
  const std::optional<uint32_t> offset = FileAppend(handle.state->step, std::span(terms.index));
  if (!offset) return false;
  entry.order_offset = *offset;
  entry.hit_total = entry.delivered_count = terms.count;
  entry.word_charset = terms.charset;
  entry.has_form_flags = true;
  return true;
}

bool HistIsWordResult(const HistEntry& entry) { return entry.record_count == 0; }

std::optional<HistTerm> HistTermsRead(HistHandle& handle, uint32_t position) {
  const HistEntry& entry = handle.state->read.stored_entry;
  if (!HistIsWordResult(entry)) {
    Fail(ErrorCode::kInternal, "HistTermsRead");
    return std::nullopt;
  }
  // Positions count from 1. One outside the result gives an empty term; nullopt means failure.
  if (position == 0 || position > entry.hit_total) return HistTerm{};

  const File& step = handle.state->step;
  // Position 3 lies two entries of 5 bytes in, at order_offset + 10.
  const uint64_t index_offset = entry.order_offset + uint64_t{position - 1} * kIndexEntrySize;
  uint32_t offset = 0;
  uint8_t length = 0;
  HistTermRecord record;
  if (!HistStepOpen(handle) || !FileRead(step, index_offset, offset) ||
      !FileRead(step, index_offset + sizeof(offset), length) ||
      !FileReadArray(step, offset, StoredBytes(record, length))) {
    return std::nullopt;
  }
  return HistTerm{std::string(FieldText(record.text).substr(0, length)), record.record_count,
                  uint64_t{record.total_high} << 32 | record.total_low, record.attribute};
}

}  // namespace kvo
