#include "deliver/record_reader.h"

#include <algorithm>

namespace kvo {
namespace {

constexpr char kDefaultValueMarker[] = ";";
constexpr int32_t kMarkForeignColumn = 50;

enum RecordState : uint8_t { kPending = 1, kLocked = 2, kWithheld = 3 };

std::optional<std::vector<tagYKS_ColumnDict>> LookUpChoice(const ColumnSource& source,
                                                           const ColumnChoice& choice) {
  const bool by_id = !choice.ids.empty();
  const size_t count = by_id ? choice.ids.size() : choice.names.size();
  if (count == 0) return ListColumns(source);
  std::vector<tagYKS_ColumnDict> columns;
  for (size_t i = 0; i < count; ++i) {
    tagYKS_ColumnDict column{};
    if (by_id ? LookUpColumn(source, choice.ids[i], {}, column)
              : LookUpColumn(source, 0, choice.names[i], column)) {
      columns.push_back(column);
    } else if (LastError() != ErrorCode::kNoColumn || !choice.tolerates_missing) {
      return std::nullopt;
    }
  }
  return columns;
}

// A marker that does not end within its field is cut at a character.
void SetMarker(char (&field)[YKS_MARKER_SIZE], std::string_view marker, Charset charset) {
  SetField(field, marker.substr(0, BoundaryBefore(marker, 0, YKS_MARKER_SIZE - 1, charset)));
}

tagYKS_DATACtrl DataControl(const ColumnSource& source, const ValueForm& form, Charset charset) {
  tagYKS_DATACtrl control{
      .user = source.user, .group = source.group, .length_limit = form.length_limit, .as_text = 1};
  const ErrorLock lock;
  const std::string marker =
      ConvertText(form.value_marker, form.marker_charset, charset).value_or("");
  SetMarker(control.line_marker, form.line_marker, charset);
  SetMarker(control.value_marker, marker.empty() ? kDefaultValueMarker : marker, charset);
  return control;
}

tagYKS_DATARecord* ReadCached(RecordReader& reader, RecordId id) {
  std::vector<tagYKS_DATAValue> values(reader.columns.size());
  for (size_t i = 0; i < values.size(); ++i) {
    if (!CacheDataRead(reader.cache.get(), *reader.data, reader.columns[i].id, {&id, 1},
                       {&values[i], 1})) {
      return nullptr;
    }
  }
  return YKF_NewDBDataRecord(reader.data.get(), id, values.data());
}

// Whether the last error is one that the record's head can tell.
bool NoteUnreadable(ResultFetchRecord& head) {
  const int32_t error = Y_GetLastError();
  head.is_missing = error == YKE_NO_VALUE;
  if (error == YKE_RECORD_PENDING) head.state = kPending;
  if (error == YKE_RECORD_LOCKED) head.state = kLocked;
  if (error == YKE_RECORD_WITHHELD) head.state = kWithheld;
  return head.is_missing || head.state != 0;
}

ResultFetchColumn ResultColumnCopy(const tagYKS_DATAColumn& value, PreparedColumn& prepared) {
  std::vector<ResultFetchSubItem>& items = prepared.sub_items;
  for (size_t i = 1; i < items.size(); ++i) items[i - 1].next = &items[i];
  std::optional<std::string>& shaped = prepared.shaped_text;
  ResultFetchColumn column{
      .id = value.id,
      .requested_id = value.id,
      .point_count = static_cast<int32_t>(prepared.points.size()),
      .points = prepared.points.empty() ? nullptr : prepared.points.data(),
      .sub_items = items.empty() ? nullptr : items.data(),
      .has_sub_items = !items.empty(),
      .is_present = value.is_present,
      .format = value.format,
      .is_external = value.is_external,
      .is_document = value.is_document,
      .full_length = value.full_length,
      .length = static_cast<int32_t>(shaped ? shaped->size() + 1 : value.length),
      .text = shaped ? shaped->data() : value.value};
  SetField(column.type, FieldText(value.type));
  return column;
}

}  // namespace

ColumnChoice ColumnChoiceOf(const uint32_t* ids, uint32_t id_count, const char* names) {
  if (ids != nullptr && id_count != 0) return {.ids = {ids, id_count}};
  ColumnChoice choice{.names = SplitList(TextOf(names), kListSeparators, InternalCharset())};
  if (std::find(choice.names.begin(), choice.names.end(), "*") != choice.names.end()) return {};
  return choice;
}

std::optional<std::vector<tagYKS_ColumnDict>> ColumnListResolve(const ColumnSource& source,
                                                                const ColumnChoice& choice) {
  auto columns = LookUpChoice(source, choice);
  if (!columns) return std::nullopt;
  // A group has no value, and neither has a view's column in a member that lacks it.
  std::erase_if(*columns, [&source](const tagYKS_ColumnDict& column) {
    return column.id == 0 || column.group != YKS_GROUP_NONE || !MayReadColumn(source, column);
  });
  return columns;
}

std::optional<RecordReader> RecordReaderOpen(const ColumnSource& source,
                                             std::vector<tagYKS_ColumnDict> columns,
                                             const ValueForm& form, bool through_cache) {
  RecordReader reader{source, std::move(columns), DataHandle(YKF_OpenDBData(source.database))};
  if (reader.data == nullptr) return std::nullopt;
  if (reader.columns.empty()) return reader;
  std::vector<uint32_t> ids;
  for (const tagYKS_ColumnDict& column : reader.columns) ids.push_back(column.id);
  const tagYKS_DATACtrl control = DataControl(source, form, reader.database().charset);
  if (!YKF_SetDBDataParams(reader.data.get(), &control, ids.data(), ids.size()))
    return std::nullopt;
  if (through_cache) reader.cache = CacheDataOpen(*reader.data, ids);
  return reader;
}

bool RecordRead(RecordReader& reader, PreparedRecord& record) {
  ResultFetchRecord& head = record.head;
  tagYKS_DATARecord* data = reader.cache != nullptr
                                ? ReadCached(reader, head.id)
                                : YKF_GetDBDataRecord(reader.data.get(), head.id);
  if (data == nullptr) return NoteUnreadable(head);
  const auto same_column = [](const auto& value, const auto& column) {
    return value.id == column.id;
  };
  const std::span values(data->columns, data->column_count);
  if (!std::equal(values.begin(), values.end(), reader.columns.begin(), reader.columns.end(),
                  same_column)) {
    return FailAtMark(ErrorCode::kInternal, kMarkForeignColumn);
  }
  head.version = data->version;
  head.size = data->size;
  SetField(head.date, FieldText(data->date));
  record.values = values;
  record.columns.resize(values.size());
  return true;
}

bool RecordDeliver(const RecordReader& reader, PreparedRecord& record, YKF_RecordCallback callback,
                   void* argument) {
  std::vector<ResultFetchColumn> columns;
  columns.reserve(record.values.size());
  for (size_t i = 0; i < record.values.size(); ++i) {
    columns.push_back(ResultColumnCopy(record.values[i], record.columns[i]));
    if (reader.source.view != 0) columns.back().requested_id = reader.columns[i].view_column_id;
  }
  ResultFetchRecord head = record.head;
  head.column_count = static_cast<int32_t>(columns.size());
  head.columns = columns.data();
  return callback(argument, &head) != 0;
}

void ColumnPlainCut(const tagYKS_DATAColumn& value, const ExcerptRules& rules,
                    PreparedColumn& column) {
  if (!HoldsText(value)) return;
  if (auto cut = ExcerptPlainCut(ValueText(value), {}, rules))
    column.shaped_text = std::move(cut->text);
}

bool DeliveryOutcome(size_t accepted, bool has_failed) {
  if (!has_failed) Y_ClearError();
  return accepted > 0;
}

}  // namespace kvo
