// Counting a stored result's records by class, in a walk of its own or as a pass of the sort.
#include <bit>

#include "history/stored_request.h"
#include "order/classes.h"
#include "order/order.h"
#include "order/result_sort.h"
#include "order/section_read.h"

namespace kvo {
namespace {

constexpr size_t kMostReportedClasses = 65535;
// Bounds the table of one section: 4096 remembered strings take 16384 slots.
constexpr uint32_t kMostRememberedValues = 4096;

// One database's part of the result. Its reader is opened by the first read, so a section that is
// never read costs nothing.
struct ClassSection {
  HistDatabaseRecord record;
  uint32_t column = 0;  // 0: the database lacks it
  bool has_pieces = false;
  size_t entry = 0;  // of the report
  ColumnReader reader{};
};

// The state of one run, shared by the walk and the sort pass. It only refers to the history and
// the report, which must outlive it.
struct Classification {
  const tagYKS_ClassDBRec& request;
  HistHandle& history;
  tagYKS_RETReport& report;
  Watch& watch;
  std::vector<ClassSection> sections{};
  ClassState state{};
  std::vector<std::vector<uint32_t>> entry_counts{};  // by entry of the report, then by class
  std::vector<ClassIndex> found{};
};

// The first database that has the column says what it is; the others must agree.
bool AgreeOnColumn(ClassState& state, const tagYKS_ColumnDict& column, Charset charset,
                   std::string_view name) {
  const std::optional<KeyType> type = KeyTypeOf(column);
  // An unset charset means that no section has supplied the column yet.
  if (state.value_charset == kNoCharset) {
    if (!type) return Fail(ErrorCode::kUnclassifiableColumn, name);
    state.value_type = *type;
    state.value_charset = charset;
  }
  if (charset != state.value_charset) return Fail(ErrorCode::kClassCharsetsDiffer, name);
  if (type == state.value_type) return true;
  // Chooses only the error: two number types that differ are reported as such, while a number
  // against a text, or a type that cannot be classified, is a difference of kind.
  const bool are_numbers = type && IsNumberKey(*type) && IsNumberKey(state.value_type);
  return Fail(are_numbers ? ErrorCode::kClassNumberTypesDiffer : ErrorCode::kClassKindsDiffer,
              name);
}

bool BindSection(Classification& run, const HistDatabaseRecord& record) {
  const std::string_view name = FieldText(run.request.column);
  const ColumnSource source = HistSectionSource(run.history, record);
  tagYKS_ColumnDict column{};
  if (!FindColumn(source, name, true, column)) return false;
  // An id of 0 means that this database lacks the column. The section is still recorded, and
  // whether the gap matters is decided in Prepare, once all sections are known.
  if (column.id != 0 && !(ColumnReadCheck(source, column) &&
                          AgreeOnColumn(run.state, column, record.parse.charset, name))) {
    return false;
  }
  const std::span<const ReportDatabaseEntry> entries = ReportEntries(run.report);
  // Counts are kept by report entry, so each section must find its own; a result without one is
  // treated as damaged.
  const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& candidate) {
    return SectionBelongsTo(record, candidate);
  });
  if (entry == entries.end()) return Fail(ErrorCode::kDamagedResult);
  run.sections.push_back(
      {record, column.id, IsStringType(column.type), static_cast<size_t>(entry - entries.begin())});
  return true;
}

// Sections are bound before the specification is parsed, because ClassSpecParse copies the value
// type and charset that AgreeOnColumn sets.
bool Prepare(Classification& run) {
  const auto records = HistRecordsLoad(run.history);
  if (!records) return false;
  for (const HistDatabaseRecord& record : *records) {
    if (!BindSection(run, record)) return false;
  }
  run.entry_counts.resize(ReportEntries(run.report).size());
  if (run.state.value_charset != kNoCharset) return ClassSpecParse(run.state, run.request);
  // No database has the column. That passes only if the request tolerates it or the result has no
  // records at all.
  return run.request.tolerate_missing || records->empty() ||
         Fail(ErrorCode::kClassKindsDiffer, FieldText(run.request.column));
}

bool ReadValues(ClassSection& section, std::span<const RecordId> ids,
                std::span<tagYKS_DATAValue> values) {
  return (section.reader.data ||
          ColumnReaderOpen(section.reader, section.record.database, {section.column})) &&
         ColumnRead(section.reader, section.column, ids, values);
}

void Count(Classification& run, const ClassSection& section, std::span<const ClassIndex> classes,
           uint32_t records) {
  std::vector<uint32_t>& counts = run.entry_counts[section.entry];
  // New classes may have appeared since this entry was last counted. Classes are never removed, so
  // the resize only adds zeros.
  counts.resize(run.state.classes.size());
  for (const ClassIndex index : classes) {
    counts[index] += records;
    run.state.classes[index].count += records;
  }
}

// Leaves the record's classes in `run.found`.
bool CountRecord(Classification& run, const ClassSection& section, const tagYKS_DATAValue& value) {
  run.found.clear();
  if (!ClassValueKey(run.state, value, section.has_pieces, run.found)) return false;
  Count(run, section, run.found, 1);
  return true;
}

// Equal strings of a section have one address, so a string is classified when it is first met and
// its repeats are only tallied: an open hash table, at most a quarter full.
struct RepeatTable {
  struct Slot {
    const char* bytes = nullptr;
    uint32_t length = 0;
    uint32_t repeats = 0;
  };
  std::vector<Slot> slots;
  size_t room = 0;
};

// Only string columns get a table; others have room 0 and a single slot that stays free, so each
// value is classified directly. With 100 hits the 400 slots wanted round up to 512, a power of
// two, which SlotFor needs for its mask.
RepeatTable RepeatTableFor(const ClassSection& section) {
  const size_t room =
      section.has_pieces ? std::min(section.record.hit_count, kMostRememberedValues) : 0;
  return {std::vector<RepeatTable::Slot>(std::bit_ceil(4 * room)), room};
}

// The slot of the address, or else a free one.
RepeatTable::Slot& SlotFor(std::span<RepeatTable::Slot> slots, const char* bytes) {
  constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
  auto at = static_cast<size_t>(reinterpret_cast<uintptr_t>(bytes) * kGoldenRatio >> 40);
  // Linear probing, wrapped round by the mask. It ends because the table always has free slots. A
  // null address gets a free slot, since free slots hold null as well.
  for (;; ++at) {
    RepeatTable::Slot& slot = slots[at & (slots.size() - 1)];
    if (slot.bytes == bytes || slot.bytes == nullptr) return slot;
  }
}

bool CountValues(Classification& run, const ClassSection& section, RepeatTable& table,
                 std::span<const tagYKS_DATAValue> values) {
  const std::span<RepeatTable::Slot> slots = table.slots;
  for (const tagYKS_DATAValue& value : values) {
    RepeatTable::Slot& slot = SlotFor(slots, value.bytes);
    // A missing value has a null address and so matches a free slot. Its tally does no harm:
    // ClassValueKey finds no class for null, and claiming the slot later resets it.
    if (slot.bytes == value.bytes) {
      ++slot.repeats;
      continue;
    }
    if (!CountRecord(run, section, value)) return false;
    // Once the table has no room, new strings are classified at each meeting, while those already
    // in it are still only tallied.
    if (table.room == 0) continue;
    --table.room;
    // Starts with no repeats, since CountRecord has just counted this first meeting. A string on
    // five records gets 1 there and 4 from the tally.
    slot = {value.bytes, value.length};
  }
  return true;
}

// Walks the section's records and then settles the tallies. The slots hold addresses of the
// column's data, so the reader must stay open until the second loop is done.
bool ClassRecordWalk(Classification& run, ClassSection& section) {
  RepeatTable table = RepeatTableFor(section);
  std::vector<tagYKS_DATAValue> values;
  const auto count = [&](const RecordBatch& batch) {
    values.resize(batch.ids.size());
    return ReadValues(section, batch.ids, values) && CountValues(run, section, table, values);
  };
  if (!SectionWalk(run.history, section.record, false, run.watch, count)) return false;
  for (const RepeatTable::Slot& slot : table.slots) {
    if (slot.repeats == 0) continue;
    run.found.clear();
    // Classifying the string again gives the same classes as the first time: those it made are
    // found, and one refused for want of room is refused again, since the list never shrinks.
    if (!ClassValueKey(run.state, {slot.bytes, slot.length}, true, run.found)) return false;
    Count(run, section, run.found, slot.repeats);
  }
  return true;
}

bool WalkSections(Classification& run) {
  for (ClassSection& section : run.sections) {
    if (section.column != 0 && !ClassRecordWalk(run, section)) return false;
    // The reader is let go before the next section opens its own, so the walk does not hold the
    // data of all databases at once.
    section.reader.cached.reset();
    section.reader.data.reset();
  }
  return true;
}

// A pass keeps the records that some class still has room for.
Verdict ScreenRecord(Classification& run, ClassSection& section, RecordId record) {
  tagYKS_DATAValue value{};
  if (!ReadValues(section, {&record, 1}, {&value, 1}) || !CountRecord(run, section, value)) {
    return Verdict::kFailed;
  }
  const uint32_t limit = run.request.class_limit;
  const auto has_room = [&](ClassIndex index) {
    // The record has been counted already, hence `<=`. With a limit of 2 the first two records see
    // counts of 1 and 2 and are kept, and the third sees 3.
    return limit == 0 || run.state.classes[index].count <= limit;
  };
  // One class with room is enough to keep a record that falls into several, so another of its
  // classes may end up over the limit. A record with no class is dropped, even without a limit.
  // Dropped records remain in the counts, so the report shows full class sizes.
  return std::any_of(run.found.begin(), run.found.end(), has_room) ? Verdict::kKeep
                                                                   : Verdict::kDrop;
}

// The request's own keys. Under a limit per class it has none: each class keeps its newest records.
std::optional<SortSpec> OwnKeys(const tagYKS_ClassDBRec& request) {
  tagYKS_SortDBRec sort{.keep_positions = request.keep_positions,
                        .tolerate_missing = request.tolerate_missing,
                        .lower_case = !request.match_case,
                        .sort = request.sort};
  std::optional<SortSpec> spec = SortSpecParse(sort);
  if (!spec) return std::nullopt;
  spec->collation.reset();
  if (request.class_limit != 0) {
    spec->keys.clear();
    spec->modifiers.clear();
    spec->uses_relevance = false;
  }
  return spec;
}

// Sorts the result with ScreenRecord as its filter, so counting and ordering take one pass over
// the records.
bool SortByClass(Classification& run, SortSpec& spec, tagHYTGROUP* group, NewOrder& order) {
  const tagYKS_ClassDBRec& request = run.request;
  const SortGoal goal{.spec = spec,
                      .top = request.class_limit == 0 ? request.top : 0,
                      .sort_limit = request.sort_limit,
                      .writes_vector = request.vector && !spec.keys.empty(),
                      .screen = [&](size_t section, RecordId record) {
                        return ScreenRecord(run, run.sections[section], record);
                      }};
  const std::string name(FieldText(request.column));
  // The class column goes in front, so the request's own keys only decide among records with equal
  // column values.
  spec.keys.insert(spec.keys.begin(), SortKeyName{.text = name,
                                                  .column = name,
                                                  .ascending = request.class_order != 0,
                                                  .may_be_missing = true});
  return SortIntoNewOrder(run.history, goal, group, run.watch, order);
}

// Orders classes by their record counts, fewest first when `ascending`; classes of equal count
// keep the order they come in.
bool ClassNodeOrder(const RecordClass& a, const RecordClass& b, bool ascending) {
  return ascending ? a.count < b.count : a.count > b.count;
}

std::vector<ClassIndex> ReportedClasses(const Classification& run) {
  const tagYKS_ClassDBRec& request = run.request;
  const std::vector<RecordClass>& classes = run.state.classes;
  std::vector<ClassIndex> order = ClassesInOrder(run.state, request.ascending != 0);
  if (request.by_count && request.class_limit == 0) {
    // The sort is stable, so classes of equal count stay in key order. For keys a, b, c with
    // counts 3, 5, 3, ascending order gives a, c, b, and descending gives b, c, a.
    std::stable_sort(order.begin(), order.end(), [&](ClassIndex a, ClassIndex b) {
      return ClassNodeOrder(classes[a], classes[b], request.ascending != 0);
    });
  }
  const size_t wanted = request.class_order != 0 ? request.class_order : kMostReportedClasses;
  // The size of the list is part of the minimum because a longer resize would append zeros, which
  // would be read as class 0.
  order.resize(std::min({order.size(), wanted, kMostReportedClasses}));
  return order;
}

void FillReport(Classification& run) {
  const std::vector<ClassIndex> order = ReportedClasses(run);
  const std::span<ReportDatabaseEntry> entries = ReportEntries(run.report);
  ReportAllotValues(run.report, order.size());
  // Sized at once because `classes` keeps pointers into these strings; growing the vector could
  // move short ones and leave the pointers dangling.
  std::vector<std::string> texts(order.size());
  std::vector<ReportClass> classes;
  for (size_t at = 0; at < order.size(); ++at) {
    const RecordClass& record_class = run.state.classes[order[at]];
    texts[at] = ClassText(run.state, record_class);
    classes.push_back(
        {texts[at].data(), record_class.count, record_class.number, run.state.key_charset});
    run.report.values[at] = record_class.count;
    for (size_t entry = 0; entry < entries.size(); ++entry) {
      const std::vector<uint32_t>& counts = run.entry_counts[entry];
      // An entry's counts reach only as far as the classes that existed when it was last counted,
      // so later classes lie past its end.
      if (order[at] < counts.size()) entries[entry].values[at] = counts[order[at]];
    }
  }
  ReportSetClasses(run.report, classes);
}

bool Classify(Classification& run, tagHYTGROUP* group) {
  const tagYKS_ClassDBRec& request = run.request;
  std::optional<SortSpec> spec = OwnKeys(request);
  if (!spec || !Prepare(run)) return false;
  // Decided before SortByClass, which adds the class column to the same spec and would make the
  // keys look requested.
  const bool names_order = spec->is_lifo || !spec->keys.empty();
  // A limit per class must drop records and so always needs the pass; an order alone is applied
  // only to a complete result. Otherwise the records are only counted, and the stored order stays.
  const bool is_pass = !run.sections.empty() &&
                       (request.class_limit != 0 || (names_order && run.history.entry.is_complete));
  NewOrder order;
  if (!(is_pass ? SortByClass(run, *spec, group, order) : WalkSections(run))) return false;
  FillReport(run);
  if (is_pass) run.report.ordered = order.count;
  // The new order is committed last, so a failure to save the report leaves the result in its old
  // order.
  return (!run.history.entry.is_provisional || HistVirtResave(request)) &&
         HistReportSave(request.user, run.report) &&
         (!is_pass || NewOrderCommit(run.history, order));
}

}  // namespace

Report ClassResultRun(const tagYKS_ClassDBRec& request, tagHYTGROUP* group, Watch& watch) {
  const HistHandlePtr history = SortResultOpen(request.user, request.result, group);
  if (!history) return nullptr;
  Report report = HistReportLoad(request.user, history->entry.number);
  if (!report) return nullptr;
  // The run borrows the history and the report that are held here. The report is handed over only
  // after success; any failure returns null.
  Classification run{request, *history, *report, watch};
  return Classify(run, group) ? std::move(report) : nullptr;
}

}  // namespace kvo
