/*
 * Reads hits, weights and terms of a result's sections, whichever form a section is stored in. A
 * form is a table of functions chosen from the handle and the section's record; a function that a
 * form lacks is null, and the readers then fall back on another. The readers cut the request to
 * the hits the section holds, enter the section, which renews the cursor's state if it belonged to
 * another, and then call the form. Loading a result computes the weights that were left for
 * reading and notes the highest in the handle's entry.
 */
#include "history/cursor.h"

#include <algorithm>
#include <cmath>

#include "history/handle_state.h"
#include "history/section_form.h"
#include "history/term_strings.h"

namespace kvo {
namespace {

// The table holds the triples of all sections ordered by place, which the binary search depends
// on. For places 1, 1, 3, 3, 3 and sequence 3, the section starts at 2, so index 1 reads from
// position 3.
bool HistRecordTriplesCopy(HistCursor& cursor, uint32_t index, std::span<HistTriple> triples) {
  const std::vector<HistTriple>& table = cursor.handle.state->read.table->triples;
  const auto first = std::partition_point(table.begin(), table.end(), [&](const HistTriple& each) {
    return each.place < cursor.record.sequence;
  });
  // This checks against the end of the whole table; the section's own end is kept by the callers,
  // which cut the span to hit_count.
  if (index + triples.size() > static_cast<size_t>(table.end() - first)) {
    return Fail(ErrorCode::kDamagedResult);
  }
  std::copy_n(first + static_cast<ptrdiff_t>(index), triples.size(), triples.begin());
  return true;
}

// What a sort during the search has kept of a section stands in the result's own table.
constexpr SectionForm kTripleTableForm{.read_triples = HistRecordTriplesCopy,
                                       .read_terms = HistTermStringsRead};

// The order matters: a result with a table is read from it whatever its sections' flags say, and
// the flags count only when the handle is not incremental.
const SectionForm& FormOf(const HistCursor& cursor) {
  if (cursor.handle.state->read.table) return kTripleTableForm;
  if (cursor.handle.is_incremental) return kSegmentedForm;
  if (cursor.record.flags & kSectionIndexObject) return kIndexObjectForm;
  return cursor.record.flags & kSectionNotPlain ? kDataSetForm : kPlainListForm;
}

// A cursor may be given the record of another section.
const SectionForm& Enter(HistCursor& cursor) {
  // A new state also drops the open file and the spare buffers of the section before.
  if (!cursor.state || cursor.state->section != cursor.record.section) {
    cursor.state = std::make_shared<HistCursorState>();
    cursor.state->section = cursor.record.section;
  }
  return FormOf(cursor);
}

// With 10 hits, index 8 and room for 5, this gives 2 places; an index of 12 gives none, as the
// inner min keeps the subtraction from wrapping.
template <typename T>
std::span<T> AsFarAsHeld(const HistCursor& cursor, uint32_t index, std::span<T> out) {
  const uint32_t count = cursor.record.hit_count;
  return out.first(std::min<size_t>(out.size(), count - std::min(index, count)));
}

// A stored weight may carry a mark in its sign. One that is no number comes of damage.
float PlainWeight(float weight) { return std::isfinite(weight) ? std::fabs(weight) : 0; }

bool IsWeighedOnReading(const HistDatabaseRecord& section) {
  return section.is_weighted && (section.flags & kSectionIndexObject) != 0;
}

bool LoadSection(HistHandle& handle, const HistDatabaseRecord& section, Watch& watch) {
  HistCursor cursor{handle, section};
  // Forms are told apart by address, as each is a single table. Other sections have nothing to
  // compute and succeed at once.
  if (&Enter(cursor) != &kIndexObjectForm || !section.is_weighted) return true;
  const std::optional<float> highest = HistIndexWeigh(cursor, watch);
  if (!highest) return false;
  // The lock covers only the change to the shared entry, not the weighing before it.
  const MutexLock lock(handle.mutex.get());
  handle.entry.highest_weight = std::max(handle.entry.highest_weight, PlainWeight(*highest));
  handle.entry_changed = true;
  return true;
}

}  // namespace

ColumnSource HistSectionSource(const HistHandle& handle, const HistDatabaseRecord& record) {
  return {.user = handle.header.user_record.id,
          .group = handle.header.user_record.group,
          .view = record.view,
          .database = record.database,
          .unrestricted = (record.flags & kSectionPublic) != 0};
}

// False also when the dictionary cannot be read; kDamagedResult is raised here only for a
// differing stamp.
bool HistSectionIsCurrent(const HistDatabaseRecord& record) {
  tagYKS_DatabaseDict database;
  return YKF_GetDatabaseDict(record.database, nullptr, nullptr, &database) &&
         (database.parse.build_stamp == record.parse.build_stamp ||
          Fail(ErrorCode::kDamagedResult, FieldText(database.name)));
}

// Opens the file once and keeps it in the state. The state must exist, so the section has to be
// entered first.
bool HistCursorOpen(HistCursor& cursor) {
  File& file = cursor.state->file;
  if (!file) file = HistSectOpen(cursor.handle, cursor.record, Y_FILE_READ);
  return file != nullptr;
}

bool HistCursorSeeksFreely(const HistCursor& cursor) {
  const SectionForm* form = &FormOf(cursor);
  return form == &kPlainListForm || form == &kTripleTableForm;
}

// Returns how many ids were read, which may be fewer than asked for and is 0 past the end; nullopt
// means failure.
std::optional<size_t> HistCursorReadIds(HistCursor& cursor, uint32_t index,
                                        std::span<RecordId> out) {
  out = AsFarAsHeld(cursor, index, out);
  if (out.empty()) return 0;
  const SectionForm& form = Enter(cursor);
  if (form.read_ids)
    return form.read_ids(cursor, index, out) ? std::optional(out.size()) : std::nullopt;
  // A form without ids is read as triples into a buffer that the state keeps between calls.
  std::vector<HistTriple>& triples = cursor.state->spare_triples;
  triples.resize(out.size());
  if (!form.read_triples(cursor, index, triples)) return std::nullopt;
  for (size_t i = 0; i < out.size(); ++i) out[i] = triples[i].record;
  return out.size();
}

std::optional<size_t> HistCursorRead(HistCursor& cursor, uint32_t index, std::span<HistTriple> out,
                                     bool keeps_marks) {
  out = AsFarAsHeld(cursor, index, out);
  if (out.empty()) return 0;
  const SectionForm& form = Enter(cursor);
  // Triples are read when the weights matter or the form has nothing else; an unweighted section
  // that offers ids is read by ids alone.
  if (form.read_triples && (cursor.record.is_weighted || !form.read_ids)) {
    if (!form.read_triples(cursor, index, out)) return std::nullopt;
    for (HistTriple& triple : out) {
      const float weight = PlainWeight(triple.weight);
      // A stored -0.5 comes out as -0.5 with keeps_marks and as 0.5 without.
      triple.weight = keeps_marks && triple.weight < 0 ? -weight : weight;
    }
    return out.size();
  }
  std::vector<RecordId>& ids = cursor.state->spare_ids;
  ids.resize(out.size());
  if (!form.read_ids(cursor, index, ids)) return std::nullopt;
  for (size_t i = 0; i < out.size(); ++i) out[i] = {ids[i]};
  return out.size();
}

bool HistCursorReadItem(HistCursor& cursor, uint32_t index, HistResultItem& item) {
  if (const SectionForm& form = Enter(cursor); form.read_item) {
    if (!form.read_item(cursor, index, item)) return false;
    item.weight = PlainWeight(item.weight);
    return true;
  }
  HistTriple triple;
  if (!HistCursorRead(cursor, index, {&triple, 1}, false)) return false;
  item.record = triple.record;
  item.weight = triple.weight;
  return true;
}

// A form without terms gives an empty list, which is not a failure.
std::optional<std::vector<HistTermGroup>> HistSectReadDb(HistHandle& handle,
                                                         const HistDatabaseRecord& section) {
  HistCursor cursor{handle, section};
  const SectionForm& form = Enter(cursor);
  std::vector<HistTermGroup> groups;
  if (form.read_terms && !form.read_terms(cursor, groups)) return std::nullopt;
  return groups;
}

bool HistWeightsArePending(std::span<const HistDatabaseRecord> sections) {
  return std::any_of(sections.begin(), sections.end(), IsWeighedOnReading);
}

bool HistResultLoad(HistHandle& handle, const HistDatabaseRecord* section, Watch& watch) {
  if (!HistHandleIsSound(handle)) return false;
  if (section != nullptr) return LoadSection(handle, *section, watch);
  const std::optional<std::vector<HistDatabaseRecord>> sections = HistRecordsLoad(handle);
  if (!sections) return false;
  // Without pending weights the entry stays unchanged and need not be stored again.
  if (!HistWeightsArePending(*sections)) return true;
  for (const HistDatabaseRecord& each : *sections) {
    if (!LoadSection(handle, each, watch)) return false;
  }
  // Set only after every section has been weighed; a failure part way leaves weights_computed as
  // it was, and so does loading a single section.
  handle.entry.weights_computed = handle.entry_changed = true;
  return true;
}

}  // namespace kvo
