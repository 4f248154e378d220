// Binding sort keys to a database's columns.
#include "order/sort_keys.h"

namespace kvo {
namespace {

// A moment that the calendar cannot tell is before every date.
DateKey LocalDateKey(int64_t seconds) {
  constexpr int kFirstYear = 1900;
  DateKey key{};
  tm local{};
  const ErrorLock lock;
  if (!y_localtime(seconds, &local) || local.tm_year < -kFirstYear) return key;
  const tagYKS_Date date{static_cast<uint16_t>(local.tm_year + kFirstYear),
                         static_cast<uint8_t>(local.tm_mon + 1),
                         static_cast<uint8_t>(local.tm_mday),
                         static_cast<uint8_t>(local.tm_hour),
                         static_cast<uint8_t>(local.tm_min),
                         static_cast<uint8_t>(local.tm_sec)};
  YKF_ComposeDate(reinterpret_cast<uint8_t*>(key.data()), &date);
  return key;
}

// Finds the column of a key or a modifier: its id is 0 when the database lacks it. An order would
// tell the values of a column that the user may not read, so such a key is refused, unless the
// caller lets it stay without values; then `is_readable` is cleared.
bool FindKeyColumn(const ColumnSource& source, const SortKeyName& name, tagYKS_ColumnDict& column,
                   bool& is_readable) {
  if (!FindColumn(source, name.column, name.may_be_missing, column)) return false;
  is_readable = column.id == 0 || MayReadColumn(source, column);
  return is_readable || name.may_be_refused || ColumnReadCheck(source, column);
}

bool BindKey(const ColumnSource& source, const SortKeyName& name, int64_t now, SortKeySpec& key) {
  if (name.IsRelevance()) {
    key = {.is_relevance = true, .type = YKS_KEY_FLOAT};
    return true;
  }
  tagYKS_ColumnDict column{};
  bool is_readable = true;
  if (!FindKeyColumn(source, name, column, is_readable)) return false;
  if (column.id == 0) return true;

  const std::optional<KeyType> type = KeyTypeOf(column);
  if (!name.bucket_ages.empty() && type != YKS_KEY_DATE) {
    return Fail(ErrorCode::kBadSortKey, name.text);
  }
  if (!type) return Fail(ErrorCode::kUnsortableColumn, name.text);
  // A refused column keeps its type, so that its empty values compare as those of the others do.
  key = {.column = is_readable ? column.id : 0, .type = *type};
  for (const int64_t age : name.bucket_ages) key.buckets.push_back(LocalDateKey(now - age));
  return true;
}

// The first number and the first date count; any other modifier does nothing, nor does one on a
// column that is refused.
bool BindModifier(const ColumnSource& source, const SortKeyName& name, BoundKeys& bound) {
  tagYKS_ColumnDict column{};
  bool is_readable = true;
  if (!FindKeyColumn(source, name, column, is_readable)) return false;
  if (!is_readable) return true;
  const std::optional<KeyType> type = KeyTypeOf(column);
  if (type == YKS_KEY_DATE && bound.recency_column == 0) {
    bound.recency_column = column.id;
  } else if (type && IsNumberKey(*type) && bound.weight_column == 0) {
    bound.weight_column = column.id;
    bound.weight_type = *type;
  }
  return true;
}

// The byte order of UTF-8 means nothing for ideographs, unlike that of the other character sets.
uint8_t CollationFor(const SortSpec& spec, Charset charset) {
  if (spec.collation == YKS_COLLATE_NONE && charset == Y_CHARSET_UTF8) return YKS_COLLATE_PINYIN;
  return spec.collation.value_or(YKS_COLLATE_NONE);
}

}  // namespace

SortKeyTable SortKeyTableOf(const SortSpec& spec) {
  SortKeyTable table{.ties_by_place = spec.is_lifo};
  for (const SortKeyName& key : spec.keys) table.keys.push_back({key.ascending});
  return table;
}

std::optional<BoundKeys> SortKeysPrepare(const SortSpec& spec, const HistDatabaseRecord& section,
                                         const ColumnSource& source, int64_t now,
                                         SortKeyTable& table) {
  BoundKeys bound{.database = section.database,
                  .sequence = section.sequence,
                  .has_scores = (section.flags & kSectionDataRuns) == 0,
                  .charset = section.parse.charset,
                  .lower_case = spec.lower_case,
                  .collation = CollationFor(spec, section.parse.charset)};
  for (size_t index = 0; index < spec.keys.size(); ++index) {
    SortKeySpec& key = bound.keys.emplace_back();
    if (!BindKey(source, spec.keys[index], now, key)) return std::nullopt;
    if (key.is_relevance || key.column != 0) SortKeyTableAdmit(table, index, key.type);
  }
  for (const SortKeyName& modifier : spec.modifiers) {
    if (!BindModifier(source, modifier, bound)) return std::nullopt;
  }
  if (!spec.uses_relevance) bound.weight_column = bound.recency_column = 0;
  return bound;
}

size_t LargestEntry(const BoundKeys& bound) {
  size_t bytes = sizeof(EntryHead);
  for (const SortKeySpec& key : bound.keys) {
    bytes += kItemHeadBytes + (key.type == YKS_KEY_STRING ? kMostKeyBytes : KeyWidth(key.type));
  }
  return WordsFor(bytes) * kWordBytes;
}

}  // namespace kvo
