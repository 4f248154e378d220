// Opening a database's records and reading their values.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "failure.h"
#include "records/data_handle.h"
#include "storage/record_weight.h"

using namespace kernel;

// Opens the reader at its first use and answers the same one afterwards.
const ColumnReader* kernel::ReaderOf(tagYKS_DATADesc& data, uint32_t column_id) {
  const Column* column = RequireColumn(*data.open.database, column_id);
  if (column == nullptr) return nullptr;
  // Takes the full size at the first call, so later calls move nothing. The pointers in `selected`
  // depend on that.
  data.readers.resize(data.open.database->columns.size());
  ColumnReader& reader = data.readers[column_id - 1];
  const bool is_open = reader.column != nullptr || OpenColumnReader(data.open, *column, reader);
  return is_open ? &reader : nullptr;
}

namespace {

// A cut text keeps this much beyond the limit, so that a word which straddles it can be seen whole.
constexpr size_t kCutMargin = 16;

// A marker that fills its whole array needs no closing zero. An empty one gives way to
// `otherwise`.
std::string_view MarkerOf(const char (&marker)[YKS_MARKER_SIZE], std::string_view otherwise) {
  const char* end = std::find(marker, marker + YKS_MARKER_SIZE, '\0');
  return end != marker ? std::string_view(marker, static_cast<size_t>(end - marker)) : otherwise;
}

void ApplyMarkers(const tagYKS_DATACtrl& control, std::string_view values, char separator,
                  std::string& text) {
  const std::string_view value_marker = MarkerOf(control.value_marker, {&kValueSeparator, 1});
  const std::string_view line_marker = MarkerOf(control.line_marker, "\n");
  // A relation's last part may end in a zero byte, which must not turn into a marker: parts "a"
  // and "b", each closed by a zero, show as "a", marker, "b".
  if (values.ends_with('\0')) values.remove_suffix(1);
  text.clear();
  for (const char c : values) {
    if (c == separator) {
      text += value_marker;
    } else if (c == '\n') {
      text += line_marker;
    } else {
      text += c;
    }
  }
}

std::string_view CutText(const tagYKS_DATADesc& data, const Column& column, std::string_view text) {
  const int64_t limit = data.control.length_limit;
  // A limit of 0 cuts nothing, and a negative one spares documents but cuts other texts at its
  // absolute value.
  if (limit == 0 || (limit < 0 && column.kind == ColumnKind::kDocument)) return text;
  // With a limit of 100 or -100 this is 116 bytes plus Y_CHAR_SIZE, and CutAtCharacter then ends
  // the text at a character.
  const size_t kept = static_cast<size_t>(std::abs(limit)) + kCutMargin + Y_CHAR_SIZE;
  return CutAtCharacter(text, kept, data.open.database->dict.charset);
}

// Points a column of the current record at its text.
void Show(tagYKS_DATADesc& data, size_t place, size_t full_length) {
  // The column only points into `texts`, so this must run again after each change to that text.
  tagYKS_DATAColumn& column = data.columns[place];
  column.value = data.texts[place].data();
  column.length = static_cast<uint32_t>(data.texts[place].size());
  column.full_length = static_cast<uint32_t>(full_length);
}

void FillText(tagYKS_DATADesc& data, const Column& column, std::string_view value,
              std::string& text) {
  if (HoldsText(column)) {
    text = CutText(data, column, value);
  } else if (value.empty() || !data.control.as_text || column.kind == ColumnKind::kBinary) {
    // Absent and binary values, and all values when the caller did not ask for text, keep their
    // stored bytes.
    text = value;
  } else if (column.key_type != YKS_KEY_STRING) {
    char printed[YKS_VALUE_TEXT_SIZE];
    text = PrintKey(column, value.data(), printed);
  } else {
    const bool is_relation = column.kind == ColumnKind::kRelation;
    ApplyMarkers(data.control, value, is_relation ? '\0' : kValueSeparator, text);
  }
}

void FillColumn(tagYKS_DATADesc& data, size_t place, const tagYKS_DATAValue& stored) {
  const ColumnReader& reader = *data.selected[place];
  const Column& column = *reader.column;
  const std::string_view value(stored.bytes, stored.bytes != nullptr ? stored.length : 0);
  // Only document columns have this array. It is indexed by the current record's id, which
  // MakeRecord must have set by now.
  const StoredDocument document =
      reader.documents.empty() ? StoredDocument{} : reader.documents[data.record.id];

  tagYKS_DATAColumn& shown = data.columns[place];
  shown.id = column.dict.id;
  std::memcpy(shown.type, column.dict.type, sizeof shown.type);
  shown.format = document.format;
  shown.is_external = document.is_external;
  shown.is_document = document.is_beside;
  // False also for a document kept beside the record or outside, even though its value is not
  // empty.
  shown.is_present = !value.empty() && !document.is_beside && !document.is_external;

  std::string& text = data.texts[place];
  if (document.is_beside || document.is_external) {
    // An external document shows its stored value, and one kept beside shows nothing until
    // YKF_UploadDBDataRecord fetches it.
    text = document.is_external ? value : "";
  } else {
    FillText(data, column, value, text);
  }
  // The stored size is told for text columns only, as there a cut can leave `length` below it. For
  // the others both lengths are equal, so an upload has nothing to do.
  Show(data, place, HoldsText(column) ? value.size() : text.size());
  // Counts the stored bytes, not the shown ones.
  data.record.size += static_cast<uint32_t>(value.size());
}

// Takes the values from `kept`, or from the database when that is null.
tagYKS_DATARecord* MakeRecord(tagYKS_DATADesc& data, uint32_t id, const tagYKS_DATAValue* kept) {
  if (const RecordState state = StateOf(data, id); state != RecordState::kReadable) {
    // A state beyond kPending is reported as kPending, which keeps the index within the table.
    Fail(kStateErrors[static_cast<size_t>(std::min(state, RecordState::kPending))]);
    return nullptr;
  }
  // The handle has one record, so each call overwrites what the one before it returned.
  tagYKS_DATARecord& record = data.record;
  record.id = id;
  record.column_count = static_cast<uint32_t>(data.columns.size());
  record.columns = data.columns.data();
  record.version = data.open.database->dict.parse.build_stamp;
  // FillColumn adds to this, so it must start from 0 for each record.
  record.size = 0;
  CopyText(record.date, data.open.database->load_day);
  return Guarded<tagYKS_DATARecord*>(nullptr, [&]() -> tagYKS_DATARecord* {
    for (size_t place = 0; place < data.selected.size(); ++place) {
      // Kept values come in the order of the selected columns, not by column id.
      tagYKS_DATAValue value = kept != nullptr ? kept[place] : tagYKS_DATAValue{};
      if (kept == nullptr && !ReadValue(*data.selected[place], id, value)) return nullptr;
      FillColumn(data, place, value);
    }
    return &record;
  });
}

// Runs the body of an export on a column of the current record, which it names by its place.
template <typename Body>
int WithColumn(tagYKS_DATADesc& data, const tagYKS_DATAColumn* column, Body body) {
  // The column is known by its address, so it must be one from the current selection; a copy of it
  // is refused.
  for (size_t place = 0; place < data.columns.size(); ++place) {
    if (&data.columns[place] == column) return Guarded(false, [&] { return body(place); });
  }
  return Fail(Y_ERROR_ARGUMENT, "column");
}

void ShowWhole(tagYKS_DATADesc& data, size_t place, std::string_view text) {
  data.texts[place].assign(text);
  data.columns[place].is_present = true;
  data.columns[place].is_document = false;
  Show(data, place, text.size());
}

// Fills `weights` only when every array has been mapped, because YKF_GetDBDataWeight takes an
// empty list as not yet mapped and tries again.
bool MapWeights(tagYKS_DATADesc& data) {
  const Database& database = *data.open.database;
  std::vector<tagYKS_DATAWeight> weights;
  for (const Column& column : database.columns) {
    if (HoldsText(column) && column.dict.is_indexed) weights.push_back({column.dict.id, 0});
  }
  // Closes the list for the caller, as real column ids begin at 1. Its weights come from the last
  // stored column.
  weights.push_back({0, 0});

  const DatabaseFiles& files = *data.open.files;
  data.weight_bytes.resize(weights.size());
  for (size_t i = 0; i < weights.size(); ++i) {
    const uint32_t id = weights[i].column;
    const StoredColumn& stored = id != 0 ? files.columns[id - 1] : files.columns.back();
    // One byte for each id, slot 0 included, so a record's id can index it directly.
    if (!ReadArray(*files.data, stored.weight_bytes, uint64_t{database.max_id} + 1,
                   data.weight_bytes[i])) {
      return false;
    }
  }
  data.weights = std::move(weights);
  return true;
}

}  // namespace

// The caller owns the handle and ends it with YKF_CloseDBData.
tagYKS_DATADesc* YKF_OpenDBData(uint32_t database) {
  return Guarded<tagYKS_DATADesc*>(nullptr, [&] {
    auto data = std::make_unique<tagYKS_DATADesc>();
    return Open(database, data->open) ? data.release() : nullptr;
  });
}

void YKF_CloseDBData(tagYKS_DATADesc* data) { delete data; }

const tagYKS_DatabaseDict* YKF_GetDBDataDict(const tagYKS_DATADesc* data) {
  return &data->open.database->dict;
}

uint32_t YKF_GetDBDataMaxID(const tagYKS_DATADesc* data) { return data->open.database->max_id; }

uint32_t YKF_GetDBDataCount(const tagYKS_DATADesc* data) {
  return data->open.database->dict.record_count;
}

int YKF_HasDBDataDeleted(const tagYKS_DATADesc* data) {
  // Ids run from 1 to the highest one, so a count of 9 with a highest id of 10 means that one is
  // gone.
  return YKF_GetDBDataCount(data) != YKF_GetDBDataMaxID(data);
}

int YKF_SetDBDataParams(tagYKS_DATADesc* data, const tagYKS_DATACtrl* control,
                        const uint32_t* columns, size_t count) {
  return Guarded(false, [&] {
    // Gathered apart, so that a column which cannot be opened leaves the earlier selection in
    // force.
    std::vector<const ColumnReader*> selected;
    for (const uint32_t column : std::span(columns, count)) {
      if (selected.emplace_back(ReaderOf(*data, column)) == nullptr) return false;
    }
    // Does not shrink, so the strings keep their memory for later selections.
    data->texts.resize(std::max(count, data->texts.size()));
    // A new array, so column pointers from earlier records are no longer valid after this call.
    data->columns = std::vector<tagYKS_DATAColumn>(count);
    data->selected = std::move(selected);
    // Without a control all its fields are zero: nothing is cut and the usual markers apply.
    data->control = control != nullptr ? *control : tagYKS_DATACtrl{};
    return true;
  });
}

tagYKS_DATARecord* YKF_GetDBDataRecord(tagYKS_DATADesc* data, uint32_t record) {
  return MakeRecord(*data, record, nullptr);
}

// Takes one value for each selected column from the caller, but still refuses a record that is not
// readable.
tagYKS_DATARecord* YKF_NewDBDataRecord(tagYKS_DATADesc* data, uint32_t record,
                                       const tagYKS_DATAValue* values) {
  return MakeRecord(*data, record, values);
}

int YKF_GetDBDataColumn(tagYKS_DATADesc* data, uint32_t column, const uint32_t* records,
                        size_t count, tagYKS_DATAValue* values) {
  return Guarded(false, [&] {
    const ColumnReader* reader = ReaderOf(*data, column);
    if (reader == nullptr || !ReadValues(*reader, {records, count}, values)) return false;
    // Without states every record is readable, and ReadValues has already left ids outside the
    // database empty.
    if (data->open.files->states.empty()) return true;
    for (size_t i = 0; i < count; ++i) {
      // ReadValues ignores states, so values of records that are not readable are emptied here.
      if (StateOf(*data, records[i]) != RecordState::kReadable) values[i] = {};
    }
    return true;
  });
}

int YKF_UploadDBDataRecord(tagYKS_DATADesc* data, tagYKS_DATAColumn* column) {
  return WithColumn(*data, column, [&](size_t place) {
    // The column already shows everything, so a second call reads nothing.
    if (column->length >= column->full_length) return true;
    tagYKS_DATAValue value;
    // Reads from the database by the current record's id, even if the record was made from the
    // caller's values.
    if (!ReadValue(*data->selected[place], data->record.id, value)) return false;
    ShowWhole(*data, place, {value.bytes, value.length});
    return true;
  });
}

// Documents of every format are kept in the same way.
int YKF_RefileDBDataRecord(tagYKS_DATADesc* data, tagYKS_DATAColumn* column) {
  return YKF_UploadDBDataRecord(data, column);
}

int YKF_ReferDBDataRecord(tagYKS_DATADesc* data, tagYKS_DATAColumn* column, const char* text,
                          size_t length) {
  return WithColumn(*data, column, [&](size_t place) {
    // The text is copied, so the caller need not keep it. Both lengths become its size, and a
    // later upload leaves it in place.
    ShowWhole(*data, place, {text, length});
    column->format = YKS_FORMAT_TEXT;
    column->is_external = false;
    return true;
  });
}

const tagYKS_DATAWeight* YKF_GetDBDataWeight(tagYKS_DATADesc* data, uint32_t record) {
  // StateOf also answers kDeleted for 0 and for ids that are too high, which keeps `record` within
  // the weight bytes below. Records that are unreadable for another reason still get their
  // weights.
  if (StateOf(*data, record) == RecordState::kDeleted) {
    Fail(YKE_NO_VALUE);
    return nullptr;
  }
  if (data->weights.empty() && !Guarded(false, [&] { return MapWeights(*data); })) return nullptr;
  const auto& weight_of = RecordWeights();
  for (size_t i = 0; i < data->weights.size(); ++i) {
    // The stored byte is an index into the table of weights, not the weight itself.
    data->weights[i].weight = weight_of[data->weight_bytes[i][record]];
  }
  // The list belongs to the handle, and the next call overwrites its weights.
  return data->weights.data();
}
