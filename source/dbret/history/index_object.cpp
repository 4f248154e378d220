// A section that only names an index word. Its ids come from the index; the weights and hits of a
// page of its records are worked out, and stored, when one of them is first wanted.
#include <algorithm>

#include "compile/prepare.h"
#include "history/handle_state.h"
#include "history/scan.h"
#include "history/section_build.h"
#include "history/section_form.h"
#include "history/word_ids.h"
#include "request/rebuild.h"

namespace kvo {

// Keeps a word's records as a small note and a table of page offsets, and adds weights and hits
// page by page as they are asked for. The build writes the note and a table of zeros. A read hangs
// an IndexReader on the cursor, takes ids straight from the word's index, and for triples or hits
// first makes the pages that the table lacks, by running the word's query again with the noted
// settings. Writing reloads the table under the result's lock, so pages already in the file stay
// known. Positions must agree between index, scan and pages.
struct IndexReader {
  HistIndexRecord note;
  float highest_weight = 0;            // on the pages so far, as the section's record keeps it
  std::vector<uint32_t> page_offsets;  // 0: not made; empty until they are needed
  WordIds word;

  // The term, while pages are made in ascending order.
  std::unique_ptr<RebuiltQuery> query;
  // Refers to the root inside `query`, so it is declared after it, to be destroyed first, and must
  // be reset before `query` is replaced.
  std::optional<RecordScan> scan;
  Harvest harvest = Harvest::kIds;
  // The scan only moves up, so it cannot serve a page below this one; after page 3 this is 4.
  uint32_t next_page = 0;
};

namespace {

constexpr uint32_t kPageRecords = 1024;
constexpr uint32_t kPageTripleBytes = kPageRecords * sizeof(HistTriple);
constexpr uint32_t kPagesPerWrite = 32;

// In the file a triple's place is the offset of its hits, or 0 when the page was made without.
struct Page {
  uint32_t number = 0;
  uint32_t count = 0;
  // Full length even for a short last page, so that the table of hit sizes lies at the same
  // distance from the start of a page.
  std::vector<HistTriple> triples = std::vector<HistTriple>(kPageRecords);
  std::vector<uint32_t> hit_sizes;
  std::vector<uint16_t> hit_values;
};

// 2500 records take 3 pages, 1024 take 1 and none take 0. Adding 1023 before the division could
// overflow for a very large count.
uint32_t PageCount(uint32_t records) {
  return records / kPageRecords + (records % kPageRecords > 0);
}

bool HistIndexRecordRead(const File& file, const HistDatabaseRecord& record,
                         HistIndexRecord& note) {
  if (!FileRead(file, record.index_record_offset, note)) return false;
  // The word is used as a C string later, so it must end within its field whatever the file holds.
  note.word[sizeof(note.word) - 1] = '\0';
  return (note.size == sizeof(note) && note.database != 0 && note.column != 0) || HistDamaged(file);
}

// The reader is put in the cursor's state only after its note has been read, so a failed attempt
// leaves nothing behind and the next call tries again. On success the cursor's file is open as
// well.
IndexReader* ReaderOf(HistCursor& cursor) {
  std::shared_ptr<IndexReader>& reader = cursor.state->index;
  if (reader) return reader.get();
  auto opened = std::make_shared<IndexReader>();
  const MutexLock lock(HistResultMutex(cursor.handle));
  if (HistCursorOpen(cursor) &&
      HistIndexRecordRead(cursor.state->file, cursor.record, opened->note)) {
    reader = std::move(opened);
  }
  return reader.get();
}

// Reads what the section says now. The result's lock is held.
bool LoadPageTable(const File& file, const HistDatabaseRecord& record, IndexReader& reader) {
  std::vector<uint32_t>& offsets = reader.page_offsets;
  HistDatabaseRecord stored;
  if (!FileFlush(file) || !HistIndexRecordRead(file, record, reader.note) ||
      !FileRead(file, 0, stored) ||
      !FileReadVector(file, record.ids_offset, PageCount(record.hit_count), offsets)) {
    // An empty table means "not loaded", so a half-read one must not stay.
    offsets.clear();
    return false;
  }
  // Taken from the file, because HistIndexPagesWrite stores a new maximum there without changing
  // the cursor's copy of the record.
  reader.highest_weight = stored.highest_weight;
  // With a reset pending, the offsets in the file no longer count. Here they are zeroed in memory
  // only; the next write of pages puts the zeros in the file.
  if (reader.note.reset_pending) std::fill(offsets.begin(), offsets.end(), 0);
  return true;
}

IndexReader* ReaderWithPages(HistCursor& cursor) {
  IndexReader* reader = ReaderOf(cursor);
  if (reader == nullptr || !reader->page_offsets.empty()) return reader;
  // ReaderOf has released this lock again before it is taken here.
  const MutexLock lock(HistResultMutex(cursor.handle));
  return LoadPageTable(cursor.state->file, cursor.record, *reader) ? reader : nullptr;
}

bool HistIndexIdsRead(HistCursor& cursor, uint32_t index, std::span<RecordId> ids) {
  IndexReader* reader = ReaderOf(cursor);
  if (reader == nullptr) return false;
  WordIds& word = reader->word;
  const HistDatabaseRecord& record = cursor.record;
  if (!word.index) {
    // Positions in the index stand for positions in the section only while the word has as many
    // records as were counted at the build; a different count is reported as damage.
    const bool is_open =
        HistSectionIsCurrent(record) &&
        WordIdsOpen(word, record.database, reader->note.column, reader->note.word) &&
        (word.info.record_count == record.hit_count || HistDamaged(cursor.state->file));
    // Without the reset, the next call would take a half-opened or mismatched index for a good
    // one.
    if (!is_open) word.index.reset();
  }
  return word.index && WordIdsRead(word, index, ids);
}

// ---- Making pages ----

bool HistIndexQueryBuild(const HistCursor& cursor, Harvest harvest, IndexReader& reader) {
  const HistDatabaseRecord& record = cursor.record;
  const HistIndexRecord& note = reader.note;
  // The settings come from the note and not from the current request, so pages made at different
  // times carry weights that can be compared.
  tagYKS_RetrieveDBRec options{};
  options.ranking_mode = note.ranking_mode;
  options.term_rarity = note.term_rarity;
  options.position_power = note.position_power;
  options.coverage = note.coverage;
  options.switches = note.switches;
  options.depth_limit = note.node_limit;
  // The old scan refers to the old query's root and has to go first.
  reader.scan.reset();
  reader.query = WordQueryRebuild(options, cursor.handle.header.user_record, record.view,
                                  record.database, note.column, note.word, note.term_weight);
  if (!reader.query) return false;
  reader.harvest = harvest;
  return RecordScanOpen(reader.scan.emplace(RecordScan{*reader.query->root}), harvest);
}

bool MakePage(HistCursor& cursor, Harvest harvest, Page& page) {
  IndexReader& reader = *cursor.state->index;
  const uint32_t first = page.number * kPageRecords;
  // With 2500 records, page 2 starts at 2048 and has min(1024, 452) = 452 records.
  page.count = std::min(kPageRecords, cursor.record.hit_count - first);
  RecordId id = kNoRecord;
  // An open scan is used again only if it harvests the same things and has not passed the page;
  // otherwise the query is built anew and sought from the page's first id.
  const bool can_go_on =
      reader.scan && reader.harvest == harvest && page.number >= reader.next_page;
  if (!HistIndexIdsRead(cursor, first, {&id, 1}) ||
      !(can_go_on || HistIndexQueryBuild(cursor, harvest, reader))) {
    reader.scan.reset();
    return false;
  }
  // Set before the loop: if that fails midway, a second try at this page finds the scan already
  // too far on and builds a new one.
  reader.next_page = page.number + 1;

  RecordScan& scan = *reader.scan;
  // Sized whenever the section stores hits, even if this page is made for weights only, so that
  // the page has its table of sizes, then all zeros.
  if (reader.note.stores_hits) page.hit_sizes.resize(kPageRecords);
  for (uint32_t slot = 0; slot < page.count; ++slot) {
    id = slot == 0 ? NodeSeekUp(scan.top, id, scan.ok) : NodeNextUp(scan.top, scan.ok);
    // Each position of the page must get a record. One that is missing or refused would shift
    // those after it, so it ends the page with an error.
    if (id == kNoRecord || !RecordScanAccepts(scan, id)) {
      return scan.root.error ? Fail(scan.root.error) : HistDamaged(cursor.state->file);
    }
    page.triples[slot] = {id, 0, scan.weight};
    if (scan.hits.has_hits) page.hit_sizes[slot] = RecordScanEncode(scan, page.hit_values);
  }
  return true;
}

// The hits follow the page.
std::optional<uint32_t> HistIndexPageAdd(const File& file, Page& page, bool has_hits) {
  const std::optional<uint32_t> offset = FileSeekEnd(file);
  if (!offset) return std::nullopt;
  // The first hits come after the triples and the 1024 sizes. If the first two records have 10 and
  // 6 bytes of hits, the second's place is 10 beyond the first's, and the third's 16 beyond.
  uint32_t place = *offset + kPageTripleBytes + kPageRecords * sizeof(uint32_t);
  for (uint32_t slot = 0; has_hits && slot < page.count; ++slot) {
    page.triples[slot].place = place;
    place += page.hit_sizes[slot];
  }
  const bool is_written = FileAppend(file, std::span(page.triples)) &&
                          FileAppend(file, std::span(page.hit_sizes)) &&
                          FileAppend(file, std::span(page.hit_values));
  return is_written ? offset : std::nullopt;
}

// Tracks the made pages that join up from either end. With 2500 records, page 0 moves front_count
// from 0 to 1024, and page 2 moves window_end from 2500 to 2048. A page that touches neither run
// changes nothing, and one that touches both counts for the front.
void NotePage(const Page& page, HistIndexRecord& note) {
  const uint32_t first = page.number * kPageRecords;
  if (first == note.front_count) {
    note.front_count += page.count;
    note.front_record = page.triples[page.count - 1].record;
  } else if (first + page.count == note.window_end) {
    note.window_end = first;
    note.back_record = page.triples.front().record;
  }
}

bool HistIndexRecordReset(const File& file, const HistDatabaseRecord& record, IndexReader& reader) {
  HistIndexRecord& note = reader.note;
  note.reset_pending = false;
  note.front_record = note.back_record = kNoRecord;
  note.front_count = 0;
  note.window_end = record.hit_count;
  // The zeros are flushed before the caller writes the note without its pending mark. In the other
  // order, an interruption could bring the old offsets back into use.
  return FileWriteArray(file, record.ids_offset, std::span(reader.page_offsets)) && FileFlush(file);
}

// The table names a page only once the page, and the note of its weights, have been written.
bool HistIndexPagesWrite(HistCursor& cursor, std::span<Page> pages) {
  IndexReader& reader = *cursor.state->index;
  HistDatabaseRecord record = cursor.record;
  const RecordScan& scan = *reader.scan;
  HistIndexRecord& note = reader.note;
  std::vector<uint32_t>& offsets = reader.page_offsets;

  const MutexLock lock(HistResultMutex(cursor.handle));
  // On an early return the table in memory may name pages that the file's table does not, so it is
  // dropped and loaded again at the next use.
  ScopeExit forget([&] { offsets.clear(); });
  File file = HistSectOpen(cursor.handle, record, Y_FILE_UPDATE);
  if (!file || !LoadPageTable(file, record, reader) ||
      (note.reset_pending && !HistIndexRecordReset(file, record, reader))) {
    return false;
  }
  for (Page& page : pages) {
    // Another writer may have made the page since it was found missing. A page with hits is still
    // added, as it may replace one made for weights only.
    if (offsets[page.number] != 0 && !scan.hits.has_hits) continue;
    const std::optional<uint32_t> offset = HistIndexPageAdd(file, page, scan.hits.has_hits);
    if (!offset) return false;
    offsets[page.number] = *offset;
    NotePage(page, note);
  }
  // The size up to the first page: record, note and table.
  note.bare_size = record.ids_offset + static_cast<uint32_t>(std::span(offsets).size_bytes());
  reader.highest_weight = std::max(reader.highest_weight, scan.highest_weight);
  note.largest_hit_size = std::max(note.largest_hit_size, scan.largest_hit_bytes);
  note.largest_hit_bytes = note.largest_hit_size;
  record.highest_weight = reader.highest_weight;
  if (std::find(offsets.begin(), offsets.end(), 0) == offsets.end()) {
    record.flags |= kSectionMaterialised;
  }
  // The cursor reads through a File of its own, which is flushed last, after the updated one is
  // closed.
  if (!FileFlush(file) || !FileWrite(file, record.index_record_offset, note) || !FileFlush(file) ||
      !FileWriteArray(file, record.ids_offset, std::span(offsets)) || !FileWrite(file, 0, record) ||
      !FileClose(file) || !FileFlush(cursor.state->file)) {
    return false;
  }
  forget.Dismiss();
  return true;
}

// Gives weights to those of the pages from `first` up to `end` that have none.
bool HistIndexMaterialise(HistCursor& cursor, uint32_t first, uint32_t end) {
  std::vector<Page> pages;
  for (uint32_t number = first; number < end; ++number) {
    if (cursor.state->index->page_offsets[number] != 0) continue;
    if (!MakePage(cursor, Harvest::kWeights, pages.emplace_back(Page{number}))) return false;
  }
  return pages.empty() || HistIndexPagesWrite(cursor, pages);
}

// ---- Reading pages ----

bool ReadFromPage(HistCursor& cursor, uint32_t index, std::span<HistTriple> triples) {
  const uint64_t page = cursor.state->index->page_offsets[index / kPageRecords];
  return FileReadArray(cursor.state->file, page + index % kPageRecords * sizeof(HistTriple),
                       triples);
}

bool HistIndexTriplesRead(HistCursor& cursor, uint32_t index, std::span<HistTriple> triples) {
  const uint32_t end = index + static_cast<uint32_t>(triples.size());
  if (!ReaderWithPages(cursor) ||
      !HistIndexMaterialise(cursor, index / kPageRecords, PageCount(end))) {
    return false;
  }
  // For 100 triples from index 1000, pages 0 and 1 are made ready; the first turn reads 24 and the
  // second 76.
  while (index < end) {
    const uint32_t count = std::min(end - index, kPageRecords - index % kPageRecords);
    if (!ReadFromPage(cursor, index, triples.first(count))) return false;
    triples = triples.subspan(count);
    index += count;
  }
  return true;
}

bool HistIndexHitsRead(HistCursor& cursor, uint32_t index, HistResultItem& item) {
  IndexReader* reader = ReaderWithPages(cursor);
  if (reader == nullptr) return false;
  const uint32_t number = index / kPageRecords;
  HistTriple triple;
  if (!reader->note.stores_hits) {
    // Without weights or hits the id is enough, and no page is made.
    if (!cursor.record.is_weighted) return HistIndexIdsRead(cursor, index, {&item.record, 1});
    if (!HistIndexTriplesRead(cursor, index, {&triple, 1})) return false;
  } else {
    if (reader->page_offsets[number] != 0 && !ReadFromPage(cursor, index, {&triple, 1}))
      return false;
    // Place 0 covers both a page not yet made and one made for weights only; either way it is made
    // with hits and the table then names the new copy.
    if (triple.place == 0) {
      Page page{number};
      if (!MakePage(cursor, Harvest::kWeightsAndHits, page) ||
          !HistIndexPagesWrite(cursor, {&page, 1})) {
        return false;
      }
      // HistIndexPagesWrite has filled in the places by now, so this triple needs no second read.
      triple = page.triples[index % kPageRecords];
    }
    const uint64_t sizes = uint64_t{reader->page_offsets[number]} + kPageTripleBytes;
    const uint64_t size_offset = sizes + index % kPageRecords * sizeof(item.hits_size);
    if (!FileRead(cursor.state->file, size_offset, item.hits_size)) return false;
  }
  item.record = triple.record;
  item.weight = triple.weight;
  item.hits_offset = triple.place;
  return true;
}

bool HistIndexTermsRead(HistCursor& cursor, std::vector<HistTermGroup>& groups) {
  const IndexReader* reader = ReaderOf(cursor);
  if (reader == nullptr) return false;
  std::string word = reader->note.word;
  // Bytes 1 and 2 at its end mark a form of the word.
  if (!word.empty() && (word.back() == '\1' || word.back() == '\2')) word.pop_back();
  if (reader->note.unit_kind != 0) groups.push_back({reader->note.column, {std::move(word)}});
  return true;
}

// Keeps what HistIndexQueryBuild needs to run the word again once the request is gone.
HistIndexRecord NoteOfTerm(const SearchContext& context, const QueryNode& term) {
  const tagYKS_RetrieveDBRec& request = context.plan.request;
  const tagYKS_ColumnDict& column = term.eval.column->dict;
  HistIndexRecord note{.database = context.database.id,
                       .build_stamp = context.database.parse.build_stamp,
                       .column = column.id,
                       .unit_kind = column.unit_kind,
                       .case_sensitive = context.database.parse.case_sensitive,
                       .node_limit = request.depth_limit,
                       .term_weight = term.parsed.weight,
                       .ranking_mode = request.ranking_mode,
                       .term_rarity = request.term_rarity,
                       .position_power = request.position_power,
                       .coverage = request.coverage,
                       .switches = request.switches};
  SetField(note.column_name, FieldText(column.name));
  SetField(note.word, NodeSearchText(term));
  return note;
}

}  // namespace

constinit const SectionForm kIndexObjectForm{.read_ids = HistIndexIdsRead,
                                             .read_triples = HistIndexTriplesRead,
                                             .read_item = HistIndexHitsRead,
                                             .read_terms = HistIndexTermsRead};

std::optional<float> HistIndexWeigh(HistCursor& cursor, Watch& watch) {
  const IndexReader* reader = ReaderWithPages(cursor);
  if (reader == nullptr) return std::nullopt;
  const uint32_t page_count = PageCount(cursor.record.hit_count);
  // Writes 32 pages, or 32768 records, at a time. Batches already written stay in the file when
  // the watch stops the work, so a later call skips them.
  for (uint32_t first = 0; first < page_count; first += kPagesPerWrite) {
    const uint32_t end = std::min(first + kPagesPerWrite, page_count);
    if (MustStop(watch) || !HistIndexMaterialise(cursor, first, end)) return std::nullopt;
  }
  return reader->highest_weight;
}

bool HistIndexRecordBuild(RootQueryContext& root, const QueryNode& term, HistDatabaseRecord& record,
                          const File& file) {
  ColumnSlot* column = term.eval.column;
  if (column == nullptr || !column->index) return FailAtMark(ErrorCode::kInternal, 80);
  // The index still names deleted records, which only a list of the records found leaves out.
  if (const DataHandle data(YKF_OpenDBData(root.search.database.id));
      !data || YKF_HasDBDataDeleted(data.get())) {
    std::vector<HistTriple> triples;
    return data && HistResultSetBuild(root, record, file, triples);
  }
  HistIndexRecord note = NoteOfTerm(root.search, term);
  tagYKS_INDEXInfo info{};
  // Opened only to learn whether this query yields hits and scores; no record is visited here.
  RecordScan scan{root};
  if (!YKF_FindDBIndexFirst(column->index.get(), note.word, YKS_FIND_EXACT, &info) ||
      !RecordScanOpen(scan, root.search.plan.harvest)) {
    return false;
  }
  note.stores_hits = scan.hits.has_hits;
  // No page is made yet, so the run from the back starts at the very end.
  note.window_end = info.record_count;

  record.hit_count = info.record_count;
  if (note.stores_hits) record.position_count = static_cast<uint32_t>(info.total_count);
  record.is_weighted = scan.hits.has_scores;
  record.flags |= kSectionNotPlain | kSectionIndexObject;
  if (!record.is_weighted) record.flags |= kSectionUnweighted;
  // The file is laid out as record, note, page table, then pages in the order they are made.
  // Offset 0 belongs to the record, which is why 0 in the table can mean "not made".
  record.index_record_offset = sizeof(record);
  record.ids_offset = sizeof(record) + sizeof(note);
  const std::vector<uint32_t> page_table(PageCount(record.hit_count));
  return FileWrite(file, record.index_record_offset, note) &&
         FileWriteArray(file, record.ids_offset, std::span(page_table));
}

}  // namespace kvo
