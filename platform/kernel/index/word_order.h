// The order of a column's values, shared by its index and by the filters on it. Numbers and dates
// are handled as the texts that they print as, and ordered by what those mean.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/catalog.h"
#include "text/decimal.h"

namespace kernel {

// What a query's value stands for: one text, one number, or a date's period.
struct SoughtValue {
  ColumnKind kind = ColumnKind::kString;
  std::string text;  // a date is written out in full, as far as it was given
  Decimal number;
};

// Fails with YKE_BAD_NUMBER or YKE_BAD_DATE. A number need not be one that the column can hold.
bool ReadSoughtValue(const Column& column, int32_t charset, const std::string& text,
                     SoughtValue& sought);

// Negative for a word before the value, 0 for one that it stands for, positive for one after it.
int CompareWithSought(std::string_view word, const SoughtValue& sought);

// The text of a number's or a date's key.
std::string_view PrintKey(const Column& column, const void* key, char (&text)[YKS_VALUE_TEXT_SIZE]);

}  // namespace kernel
