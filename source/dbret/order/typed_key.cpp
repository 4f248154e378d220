/*
 * Chooses the key encoding for a column and compares, prints and converts keys by their type. The
 * kernel's functions for each type are gathered in one table, from which widths, comparators,
 * printing and the key for "no value" are all taken. Keys of one type go straight to a kernel
 * comparator; keys of two types are first checked for "no value", then compared as doubles if both
 * are numbers, and by their printed texts where that does not decide.
 */
#include "order/typed_key.h"

#include <charconv>
#include <cmath>

#include "base/column.h"

namespace kvo {
namespace {

struct KeyOperations {
  size_t width;
  YKF_KeyCompare ascending;
  YKF_KeyCompare descending;
  const void* (*print)(const void* key, char* text);
};

KeyOperations OperationsOf(KeyType type) {
  switch (type) {
    case YKS_KEY_FLOAT:
      return {sizeof(float), FloatKeyCompare, FloatKeyCompareDescent, FloatKeyDume};
    case YKS_KEY_DOUBLE:
      return {sizeof(double), DoubleKeyCompare, DoubleKeyCompareDescent, DoubleKeyDume};
    case YKS_KEY_INT32:
      return {sizeof(int32_t), Int32KeyCompare, Int32KeyCompareDescent, Int32KeyDume};
    case YKS_KEY_LARGE:
      return {sizeof(int64_t), LargeKeyCompare, LargeKeyCompareDescent, LargeKeyDume};
    case YKS_KEY_BCD32:
      return {YKS_BCD32_SIZE, BCD32KeyCompare, BCD32KeyCompareDescent, BCD32KeyDume};
    case YKS_KEY_DATE:
      return {YKS_DATE_SIZE, DateKeyCompare, DateKeyCompareDescent, DateKeyDume};
    default:
      // Width 0 means that the length has to be found from the ending zero. A code that is not
      // listed above is handled as a string too.
      return {0, StringKeyCompare, StringKeyCompareDescent, StringKeyDume};
  }
}

KeyType NumberKeyType(uint8_t number_type) {
  if (number_type == YKS_NUMBER_INT32) return YKS_KEY_INT32;
  if (number_type == YKS_NUMBER_LARGE) return YKS_KEY_LARGE;
  if (number_type == YKS_NUMBER_BCD32) return YKS_KEY_BCD32;
  if (number_type >= YKS_NUMBER_DOUBLE_FIRST && number_type <= YKS_NUMBER_DOUBLE_LAST) {
    return YKS_KEY_DOUBLE;
  }
  return number_type <= YKS_NUMBER_FLOAT ? YKS_KEY_FLOAT : YKS_KEY_STRING;
}

// The float nearest to 0.1 stands for 0.1, not for 0.100000001490116.
double FloatValue(float value) {
  constexpr float kExactIntegers = 1 << 24;
  // Up to this limit a whole float prints as itself, so the detour through text can be spared.
  // Beyond it the text may differ: 123456789 is stored as 123456792 but prints as 1.2345679e+08,
  // which reads as 123456790.
  if (std::fabs(value) <= kExactIntegers && value == std::trunc(value)) return value;
  char text[YKS_VALUE_TEXT_SIZE];
  double widened = 0;
  const auto printed =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  std::from_chars(text, printed.ptr, widened);
  return widened;
}

double DecimalValue(const char* key) {
  char text[YKS_VALUE_TEXT_SIZE];
  double value = 0;
  std::from_chars(text, text + YKF_PrintNumber(text, key, YKS_KEY_BCD32), value);
  return value;
}

template <typename T>
int Order(const T& a, const T& b) {
  // The answer is exactly -1, 0 or 1, so that it can be negated for a descending order.
  return (b < a) - (a < b);
}

// Printed numbers have no exponent and no needless zero, so the longer whole part is the larger.
int CompareNumberTexts(std::string_view a, std::string_view b) {
  const bool is_negative = a.starts_with('-');
  if (is_negative != b.starts_with('-')) return is_negative ? -1 : 1;
  const auto magnitude = [](std::string_view text) {
    // "9.5" comes before "10" because its whole part is shorter, and "12.25" before "12.5" by its
    // characters. For negative numbers the sides are swapped, which puts "-10" before "-9".
    return std::pair(std::min(text.find('.'), text.size()), text);
  };
  return is_negative ? Order(magnitude(b), magnitude(a)) : Order(magnitude(a), magnitude(b));
}

int CompareValues(KeyType a_type, const char* a, KeyType b_type, const char* b) {
  const bool are_numbers = IsNumberKey(a_type) && IsNumberKey(b_type);
  if (are_numbers) {
    // Equal doubles need not be equal numbers: the 64-bit integers 9007199254740992 and
    // 9007199254740993 become the same double, and only their texts tell them apart.
    if (const int order = Order(NumberValue(a_type, a), NumberValue(b_type, b))) return order;
  }
  char a_buffer[YKS_VALUE_TEXT_SIZE];
  char b_buffer[YKS_VALUE_TEXT_SIZE];
  const char* a_text = PrintKey(a_type, a, a_buffer);
  const char* b_text = PrintKey(b_type, b, b_buffer);
  return are_numbers ? CompareNumberTexts(a_text, b_text) : Order(YSTRCMP(a_text, b_text), 0);
}

}  // namespace

std::optional<KeyType> KeyTypeOf(const tagYKS_ColumnDict& column) {
  if (IsStringType(column.type) || IsTextType(column.type)) return YKS_KEY_STRING;
  if (IsDateType(column.type)) return YKS_KEY_DATE;
  if (IsNumberType(column.type)) return NumberKeyType(column.number_type);
  return std::nullopt;
}

size_t KeyWidth(KeyType type) { return OperationsOf(type).width; }

std::string_view NoValueKey(KeyType type) {
  const KeyOperations operations = OperationsOf(type);
  // Given a null key, the print function answers with the key for "no value", which has the type's
  // full width.
  const auto* key = static_cast<const char*>(operations.print(nullptr, nullptr));
  return {key, operations.width != 0 ? operations.width : std::strlen(key) + 1};
}

bool IsNoValueKey(KeyType type, const char* key) {
  // The first byte is only a quick filter; a key that begins with it still has to equal the whole
  // key for "no value".
  return key[0] == '\xFF' && KeyComparator(type, true)(key, NoValueKey(type).data()) == 0;
}

YKF_KeyCompare KeyComparator(KeyType type, bool ascending) {
  return ascending ? OperationsOf(type).ascending : OperationsOf(type).descending;
}

int SortKeyCompareMixed(KeyType a_type, const char* a, KeyType b_type, const char* b,
                        bool ascending) {
  const bool a_is_missing = IsNoValueKey(a_type, a);
  const bool b_is_missing = IsNoValueKey(b_type, b);
  // Decided before the direction is applied, so that a missing value comes last in descending
  // order as well; two missing values are equal.
  if (a_is_missing || b_is_missing) return Order(a_is_missing, b_is_missing);
  const int order = CompareValues(a_type, a, b_type, b);
  return ascending ? order : -order;
}

const char* PrintKey(KeyType type, const char* key, char (&text)[YKS_VALUE_TEXT_SIZE]) {
  return static_cast<const char*>(OperationsOf(type).print(key, text));
}

double NumberValue(KeyType type, const char* key) {
  switch (type) {
    case YKS_KEY_FLOAT:
      return FloatValue(LoadKey<float>(key));
    case YKS_KEY_DOUBLE:
      return LoadKey<double>(key);
    case YKS_KEY_INT32:
      return IntegerValue<int32_t>(key);
    case YKS_KEY_LARGE:
      return static_cast<double>(IntegerValue<int64_t>(key));
    // Whatever is not listed is read as a decimal key, so callers must pass a number's type.
    default:
      return DecimalValue(key);
  }
}

}  // namespace kvo
