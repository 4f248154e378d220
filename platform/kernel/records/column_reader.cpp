/*
 * Hands out a column's values as pointers into the file's content, without copying them.
 * OpenColumnReader has MapValues find and check the arrays for the column's layout, and ReadValues
 * then picks a reading by key size, by code size, or else as texts. Offsets and codes that come
 * from the file are checked against its arrays before a pointer is made from them. The pointers
 * last only as long as the file's content does, and a reader must be opened before it is read.
 */
#include "records/column_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/keys.h"

namespace kernel {
namespace {

const char* BytesOf(const ColumnReader& reader) {
  return reinterpret_cast<const char*>(reader.file->content.data()) + reader.values.offset;
}

// The item of a record in the column's arrays. Id 0 has no value, and stands in for those too high.
size_t SlotOf(uint32_t record, uint32_t max_id) { return record <= max_id ? record : 0; }

// Keys lie side by side, so with a size of 4 record 3 begins at byte 12. MapValues has asked for a
// key for every slot.
template <size_t kSize>
bool ReadKeys(const ColumnReader& reader, std::span<const uint32_t> records,
              tagYKS_DATAValue* values) {
  std::array<uint8_t, kSize> no_value;
  no_value.fill(kNoValueByte);
  const char* keys = BytesOf(reader);
  const uint32_t max_id = reader.max_id;
  for (const uint32_t record : records) {
    const char* key = keys + SlotOf(record, max_id) * kSize;
    const bool is_absent = std::memcmp(key, no_value.data(), kSize) == 0;
    *values++ = is_absent ? tagYKS_DATAValue{} : tagYKS_DATAValue{key, kSize};
  }
  return true;
}

// `number_of` tells which of the column's values a record has.
template <typename NumberOf>
bool ReadNumbered(const ColumnReader& reader, std::span<const uint32_t> records,
                  tagYKS_DATAValue* values, NumberOf number_of) {
  const char* bytes = BytesOf(reader);
  const std::span<const uint64_t> starts = reader.value_starts;
  const uint64_t size = reader.values.size;
  const uint32_t max_id = reader.max_id;
  for (const uint32_t record : records) {
    const size_t number = number_of(SlotOf(record, max_id));
    // The number may be a code from the file, so it can be out of range. MapValues has made sure
    // that `starts` is not empty, or the subtraction would wrap.
    if (number >= starts.size() - 1) return FailDamaged(*reader.file);
    const uint64_t begin = starts[number];
    const uint64_t end = starts[number + 1];
    // With the order checked, `end - begin` cannot wrap. A value of no length is handed out with
    // null bytes, which readers take as no value.
    if (begin > end || end > size) return FailDamaged(*reader.file);
    *values++ = {begin < end ? bytes + begin : nullptr, static_cast<uint32_t>(end - begin)};
  }
  return true;
}

template <typename Code>
bool ReadCoded(const ColumnReader& reader, std::span<const uint32_t> records,
               tagYKS_DATAValue* values) {
  return ReadNumbered(reader, records, values, [codes = reader.codes.data()](size_t slot) {
    return LoadKey<Code>(codes + slot * sizeof(Code));
  });
}

// Texts are too large to be checked all at once, so each is checked as it is read.
bool ReadTexts(const ColumnReader& reader, std::span<const uint32_t> records,
               tagYKS_DATAValue* values) {
  const auto is_intact = [&](const tagYKS_DATAValue& value) {
    if (value.bytes == nullptr) return true;
    const auto offset = static_cast<uint64_t>(value.bytes - BytesOf(reader));
    return CheckExtent(*reader.file, {reader.values.offset + offset, value.length});
  };
  // The texts can be checked only after ReadNumbered has filled in all their pointers.
  return ReadNumbered(reader, records, values, [](size_t slot) { return slot; }) &&
         std::all_of(values, values + records.size(), is_intact);
}

bool MapValues(const Column& column, const StoredColumn& stored, ColumnReader& reader) {
  const SealedFile& file = *reader.file;
  const uint64_t slots = uint64_t{reader.max_id} + 1;
  if (reader.key_size != 0) {
    std::span<const uint8_t> keys;
    return ReadArray(file, stored.values, slots * reader.key_size, keys);
  }
  if (column.kind == ColumnKind::kString) {
    // The width is not stored but follows from the size: 20 bytes of codes for 10 slots make 2
    // bytes each. WriteCodes chose it by the number of distinct strings.
    reader.code_size = static_cast<size_t>(stored.codes.size / slots);
    // Strings are checked as a whole here, so ReadCoded does not check them one by one.
    return CheckExtent(file, stored.values) && ReadArray(file, stored.codes, reader.codes) &&
           ReadArray(file, stored.value_starts, reader.value_starts) &&
           (!reader.value_starts.empty() || FailDamaged(file));
  }
  // An extent of no length, as the texts themselves are left to ReadTexts.
  return CheckExtent(file, {stored.values.offset, 0}) &&
         ReadArray(file, stored.value_starts, slots + 1, reader.value_starts) &&
         (column.kind != ColumnKind::kDocument ||
          ReadArray(file, stored.documents, slots, reader.documents));
}

}  // namespace

bool OpenColumnReader(const OpenDatabase& open, const Column& column, ColumnReader& reader) {
  // Column ids count from 1.
  const StoredColumn& stored = open.files->columns[column.dict.id - 1];
  reader.file = open.files->data.get();
  reader.max_id = open.database->max_id;
  reader.key_size = KeySize(column.key_type);
  reader.values = stored.values;
  if (column.dict.is_stored && !MapValues(column, stored, reader)) return false;
  // Set last, because ReaderOf takes a non-null column as the sign of an open reader; after a
  // failure it tries again.
  reader.column = &column;
  return true;
}

bool ReadValues(const ColumnReader& reader, std::span<const uint32_t> records,
                tagYKS_DATAValue* values) {
  // Nothing was mapped for such a column, so each record gets an empty value.
  if (!reader.column->dict.is_stored) {
    std::fill_n(values, records.size(), tagYKS_DATAValue{});
    return true;
  }
  switch (reader.key_size) {
    case sizeof(uint32_t):
      return ReadKeys<sizeof(uint32_t)>(reader, records, values);
    case sizeof(uint64_t):
      return ReadKeys<sizeof(uint64_t)>(reader, records, values);
    case YKS_DATE_SIZE:
      return ReadKeys<YKS_DATE_SIZE>(reader, records, values);
    case YKS_BCD32_SIZE:
      return ReadKeys<YKS_BCD32_SIZE>(reader, records, values);
  }
  // Only string columns have a code size; for the others it is still 0, and they go on to
  // ReadTexts.
  switch (reader.code_size) {
    case sizeof(uint8_t):
      return ReadCoded<uint8_t>(reader, records, values);
    case sizeof(uint16_t):
      return ReadCoded<uint16_t>(reader, records, values);
    case sizeof(uint32_t):
      return ReadCoded<uint32_t>(reader, records, values);
  }
  return ReadTexts(reader, records, values);
}

}  // namespace kernel
