/*
 * Stores the words of a query's terms, grouped by column, as one block in a file, and turns that
 * block back into groups. Writing builds the whole image in memory, appends it once, and only then
 * notes its place, size and counts in the database record. Reading goes by the noted offset and
 * byte size, then splits the image at its group marks.
 */
#include "history/term_strings.h"

#include <algorithm>

#include "history/file_image.h"
#include "history/handle_state.h"
#include "rank/doc_hits.h"

namespace kvo {
namespace {

// An empty text opens a group; the id of its column follows.
bool TakeGroups(std::string_view rest, std::vector<HistTermGroup>& groups) {
  while (!rest.empty()) {
    const std::optional<std::string_view> text = ImageTakeText(rest);
    if (!text) return false;
    if (text->empty()) {
      uint16_t column = 0;
      if (!ImageTake(rest, column)) return false;
      groups.push_back({.column = column});
    } else {
      if (groups.empty()) return false;
      groups.back().words.emplace_back(*text);
    }
  }
  return true;
}

// Holds a count at 65535 instead of letting it wrap; reading does not depend on it.
uint16_t AsStoredCount(size_t count) {
  return static_cast<uint16_t>(std::min<size_t>(count, UINT16_MAX));
}

}  // namespace

bool HistTermStringsWrite(const RootQueryContext& root, HistDatabaseRecord& record,
                          const File& file) {
  std::string image;
  size_t group_count = 0;
  size_t term_count = 0;
  uint32_t column = 0;
  for (const QueryTerm& term : QueryTermsGather(root)) {
    // An empty word would be read back as a group mark.
    if (term.word.empty()) continue;
    // Words a and b of column 5, then c of column 7, are stored as "", 5, a, b, "", 7, c: two
    // groups, three terms.
    if (std::exchange(column, term.column) != term.column) {
      ImageAppendText(image, "");
      ImageAppend(image, static_cast<uint16_t>(column));
      ++group_count;
    }
    ImageAppendText(image, term.word);
    ++term_count;
  }
  if (image.empty()) return true;
  const std::optional<uint32_t> offset = FileAppend(file, std::span(image));
  if (!offset) return false;
  record.terms_offset = *offset;
  record.term_bytes = static_cast<uint32_t>(image.size());
  record.term_count = AsStoredCount(term_count);
  record.term_groups = AsStoredCount(group_count);
  return true;
}

bool HistTermStringsRead(HistCursor& cursor, std::vector<HistTermGroup>& groups) {
  const HistDatabaseRecord& record = cursor.record;
  if (record.term_bytes == 0) return true;
  const File& file = cursor.state->file;
  std::vector<char> image;
  // Only an image that was read but cannot be split is reported as damaged; groups may by then
  // hold some of its words.
  return HistCursorOpen(cursor) &&
         FileReadVector(file, record.terms_offset, record.term_bytes, image) &&
         (TakeGroups({image.data(), image.size()}, groups) || HistDamaged(file));
}

}  // namespace kvo
