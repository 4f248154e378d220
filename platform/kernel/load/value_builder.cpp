/*
 * Lays out a column's values in one of three ways: keys of a fixed size, distinct strings with a
 * code for each record, or one value after another. A record's id is its place in these arrays, so
 * AddValue must be called once for every id, in order from 0, before WriteValues.
 */
#include "load/value_builder.h"

#include "text/keys.h"

namespace kernel {
namespace {

// There is one start more than there are values: "ab" and then an empty value give 0, 2, 2.
void AppendValue(ValueBuilder& builder, std::string_view value) {
  builder.values += value;
  builder.value_starts.push_back(builder.values.size());
}

// The narrower the codes, the more of them stay in the processor's cache.
Extent WriteCodes(SealedWriter& writer, const std::vector<uint32_t>& codes, size_t distinct) {
  if (distinct <= UINT8_MAX) {
    return WriteArray(writer, std::vector<uint8_t>(codes.begin(), codes.end()));
  }
  if (distinct <= UINT16_MAX) {
    return WriteArray(writer, std::vector<uint16_t>(codes.begin(), codes.end()));
  }
  return WriteArray(writer, codes);
}

}  // namespace

void AddValue(ValueBuilder& builder, const Column& column, std::string_view value,
              StoredDocument document) {
  if (!column.dict.is_stored) return;
  if (const size_t key_size = KeySize(column.key_type); key_size != 0) {
    builder.values += value;
    // An empty value becomes a whole key of kNoValueByte, which ReadKeys takes as absent. A value
    // must not be longer than the key.
    builder.values.append(key_size - value.size(), static_cast<char>(kNoValueByte));
  } else if (column.kind == ColumnKind::kString) {
    const size_t known = builder.strings.entries.size();
    builder.codes.push_back(NumberOf(builder.strings, value));
    // A new string's number equals the count before it was added, so only its first sight stores
    // bytes.
    if (builder.codes.back() == known) AppendValue(builder, value);
  } else {
    AppendValue(builder, value);
    if (column.kind == ColumnKind::kDocument) builder.documents.push_back(document);
  }
}

void WriteValues(SealedWriter& writer, ValueBuilder& builder, StoredColumn& stored) {
  const ValueBuilder used = std::move(builder);
  stored.values = WriteArray(writer, used.values);
  stored.value_starts = WriteArray(writer, used.value_starts);
  stored.codes = WriteCodes(writer, used.codes, used.strings.entries.size());
  stored.documents = WriteArray(writer, used.documents);
}

}  // namespace kernel
