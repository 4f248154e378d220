// Reads the records of one database for the host: what a fetch and a direct read have in common.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/column.h"
#include "base/guards.h"
#include "base/ids.h"
#include "cache/record_data.h"
#include "deliver/excerpt.h"
#include "kvosearch.h"

namespace kvo {

// The columns that a host asks for, by id or by name; with neither, all of them.
struct ColumnChoice {
  std::span<const uint32_t> ids;
  std::vector<std::string> names;
  bool tolerates_missing = false;
};

ColumnChoice ColumnChoiceOf(const uint32_t* ids, uint32_t id_count, const char* names);

// The chosen columns that the user may read, in the order asked for.
std::optional<std::vector<tagYKS_ColumnDict>> ColumnListResolve(const ColumnSource& source,
                                                                const ColumnChoice& choice);

// How the host wants its values.
struct ValueForm {
  std::string_view line_marker;
  std::string_view value_marker;
  Charset marker_charset = kNoCharset;
  int32_t length_limit = 0;  // as in tagYKS_DATACtrl
};

struct RecordReader {
  ColumnSource source;
  std::vector<tagYKS_ColumnDict> columns;
  DataHandle data;
  std::shared_ptr<CacheDataHandle> cache;  // may be null

  const tagYKS_DatabaseDict& database() const { return *YKF_GetDBDataDict(data.get()); }
};

std::optional<RecordReader> RecordReaderOpen(const ColumnSource& source,
                                             std::vector<tagYKS_ColumnDict> columns,
                                             const ValueForm& form, bool through_cache);

// A column on its way to the host, with what it owns of that.
struct PreparedColumn {
  std::optional<std::string> shaped_text;
  std::vector<tagYKU_HitPoint> points;
  std::vector<ResultFetchSubItem> sub_items;
};

// A record on its way to the host. It is valid until the reader's next one.
struct PreparedRecord {
  ResultFetchRecord head{};
  std::span<tagYKS_DATAColumn> values;  // the kernel's; none when the record cannot be read
  std::vector<PreparedColumn> columns;  // one for each value
};

// Reads the record that the head names. One that is gone, or cannot be read now, says so in its
// head and is no failure.
bool RecordRead(RecordReader& reader, PreparedRecord& record);

// Hands the record to the host and answers whether that wants more.
bool RecordDeliver(const RecordReader& reader, PreparedRecord& record, YKF_RecordCallback callback,
                   void* argument);

inline std::string_view ValueText(const tagYKS_DATAColumn& value) {
  return {value.value, value.length};
}

// Whether the value is a text, with words, that the record has in hand.
inline bool HoldsText(const tagYKS_DATAColumn& value) {
  return IsPositionalType(value.type) && value.is_present && !value.is_external &&
         !value.is_document;
}

// Cuts the value to the budget, if it is such a text.
void ColumnPlainCut(const tagYKS_DATAColumn& value, const ExcerptRules& rules,
                    PreparedColumn& column);

// What an export answers after `accepted` records. Only one that failed on the way leaves an error.
bool DeliveryOutcome(size_t accepted, bool has_failed);

}  // namespace kvo
