/*
 * Turns the text of a query into a sought value and compares stored words with it by meaning.
 * ReadSoughtValue picks the reading by the column's kind and records that kind, which
 * CompareWithSought later uses to choose the matching comparison. Numbers are compared as decimals
 * of any size, dates as prefixes of one fixed layout, and other text byte by byte. A sought value
 * must therefore be read successfully before words are compared with it.
 */
#include "index/word_order.h"

#include <optional>

#include "failure.h"
#include "text/value_text.h"

namespace kernel {
namespace {

// A date has this much of the full form for each number of parts.
constexpr std::string_view kFullDate = "0000.00.00 00:00:00";
// Two parts, year and month, take 7 characters, as in "2024.05".
constexpr size_t kDateLengths[] = {0, 4, 7, 10, 13, 16, 19};

int SignOf(const Decimal& number) {
  if (number.digit_count == 0) return 0;
  return number.is_negative ? -1 : 1;
}

// Equal signs leave the exponent, then the digits, to decide, turned round for negative numbers:
// -12 has the larger exponent than -3 and so comes before it. This needs digits without leading or
// trailing zeros.
int CompareDecimals(const Decimal& a, const Decimal& b) {
  const int sign = SignOf(a);
  if (sign != SignOf(b)) return sign - SignOf(b);
  if (a.exponent != b.exponent) return a.exponent < b.exponent ? -sign : sign;
  const int order = std::string_view(a.digits, a.digit_count).compare({b.digits, b.digit_count});
  return order == 0 ? 0 : order < 0 ? -sign : sign;
}

bool ReadNumber(const Column& column, int32_t charset, const char* text, Decimal& number) {
  // A column of floats holds the nearest one to what was written, so the query means that one too.
  char buffer[YKS_VALUE_TEXT_SIZE];
  std::optional<std::string_view> written;
  if (column.key_type == YKS_KEY_FLOAT || column.key_type == YKS_KEY_DOUBLE) {
    const ErrorLock no_error;
    uint8_t key[sizeof(double)];
    // A failed conversion is not an error yet: the text as written is tried next.
    if (YKF_InputNumber(key, text, column.key_type, charset) != 0) {
      written = PrintKey(column, key, buffer);
    }
  }
  if (!written) written = NarrowValueText(text, charset, buffer);
  const std::optional<Decimal> parsed = written ? ParseDecimal(*written) : std::nullopt;
  if (!parsed) return FailOnValue(YKE_BAD_NUMBER, text, charset);
  number = *parsed;
  return true;
}

bool ReadPeriod(int32_t charset, const char* text, std::string& period) {
  tagYKS_Date date;
  const int parts = YKF_ParseDate(text, charset, &date);
  if (parts == 0) return false;
  char printed[YKS_VALUE_TEXT_SIZE];
  period.assign(printed, YKF_PrintDate(printed, &date));
  // Padding restores a midnight that was not printed, then the cut leaves the parts that were
  // given.
  period.append(kFullDate.substr(period.size())).resize(kDateLengths[parts]);
  return true;
}

int CompareWithPeriod(std::string_view date, std::string_view period) {
  // A period equals any date that begins with it: "2024.05.17" falls in "2024.05".
  if (date.size() >= period.size()) return date.compare(0, period.size(), period);
  if (const int order = date.compare(period.substr(0, date.size())); order != 0) return order;
  // The date is printed without its time, which is midnight.
  const std::string_view time = period.substr(date.size());
  // Against "2024.05.17 08" the date "2024.05.17" counts as " 00", and so comes before.
  return kFullDate.substr(date.size(), time.size()).compare(time);
}

}  // namespace

bool ReadSoughtValue(const Column& column, int32_t charset, const std::string& text,
                     SoughtValue& sought) {
  sought.kind = column.kind;
  switch (column.kind) {
    case ColumnKind::kNumber:
      return ReadNumber(column, charset, text.c_str(), sought.number);
    case ColumnKind::kDate:
      return ReadPeriod(charset, text.c_str(), sought.text);
    default:
      sought.text = text;
      return true;
  }
}

int CompareWithSought(std::string_view word, const SoughtValue& sought) {
  switch (sought.kind) {
    case ColumnKind::kNumber: {
      const std::optional<Decimal> number = ParseDecimal(word);
      // A word that is no number sorts after every sought number.
      return number ? CompareDecimals(*number, sought.number) : 1;
    }
    case ColumnKind::kDate:
      return CompareWithPeriod(word, sought.text);
    default:
      return word.compare(sought.text);
  }
}

std::string_view PrintKey(const Column& column, const void* key,
                          char (&text)[YKS_VALUE_TEXT_SIZE]) {
  if (column.kind == ColumnKind::kNumber)
    return {text, YKF_PrintNumber(text, key, column.key_type)};
  tagYKS_Date date;
  YKF_DecomposeDate(&date, static_cast<const uint8_t*>(key));
  return {text, YKF_PrintDate(text, &date)};
}

}  // namespace kernel
