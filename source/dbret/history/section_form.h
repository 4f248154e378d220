// How each form of section is read.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "history/cursor.h"
#include "history/range_read.h"

namespace kvo {

struct DataSetReader;
struct IndexReader;

struct HistCursorState {
  uint16_t section = 0;
  File file;  // once HistCursorOpen has been called
  std::vector<HistTriple> spare_triples;
  std::vector<RecordId> spare_ids;

  std::optional<std::vector<HistSegmentEntry>> segments;
  std::shared_ptr<DataSetReader> data_set;
  std::shared_ptr<IndexReader> index;
};

// The records asked for, from `index` on, are within the section's count, and the cursor has its
// state. A form may leave out one of the first two, which is then made from the other.
struct SectionForm {
  bool (*read_ids)(HistCursor& cursor, uint32_t index, std::span<RecordId> ids);
  bool (*read_triples)(HistCursor& cursor, uint32_t index, std::span<HistTriple> triples);
  // Fills in the record, its weight and where its hits are. Null when the form keeps no hits.
  bool (*read_item)(HistCursor& cursor, uint32_t index, HistResultItem& item);
  bool (*read_terms)(HistCursor& cursor, std::vector<HistTermGroup>& groups);
};

extern const SectionForm kPlainListForm;
extern const SectionForm kDataSetForm;
extern const SectionForm kIndexObjectForm;
extern const SectionForm kSegmentedForm;

// Opens the section's file, unless it is open.
bool HistCursorOpen(HistCursor& cursor);
bool HistCursorReadItem(HistCursor& cursor, uint32_t index, HistResultItem& item);

// Gives every record of an index object its weight, and answers the highest.
std::optional<float> HistIndexWeigh(HistCursor& cursor, Watch& watch);

// Fails with kDamagedResult unless the section's database is still the one that was searched.
bool HistSectionIsCurrent(const HistDatabaseRecord& record);

}  // namespace kvo
