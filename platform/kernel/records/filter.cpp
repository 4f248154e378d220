/*
 * Compiles a filter's value into items and tests stored values against them. CompileFilter cuts
 * the value at kItemSeparator, and CompileItem makes each piece a pattern, a range or a single
 * value. Passes prints a key, or cuts a string into its single values, and asks whether any item
 * matches. CompileFilter must come first, and since each test overwrites the filter's own text,
 * one filter cannot serve two threads at once.
 */
#include "records/filter.h"

#include <algorithm>

#include "storage/database_format.h"

namespace kernel {
namespace {

constexpr char kItemSeparator = 1;
constexpr char kBoundSeparator = 2;

// Relies on the filter's relation, column and charset, which CompileFilter sets beforehand.
bool CompileItem(const tagYKS_DATAFlt& given, Filter& filter, std::string_view text) {
  FilterItem& item = filter.items.emplace_back();
  const bool is_range = text.find(kBoundSeparator) != text.npos;
  const bool is_equality =
      filter.relation == YKS_FILTER_EQUAL || filter.relation == YKS_FILTER_NOT_EQUAL;
  // Key columns take wildcards without being asked; strings only when the filter is given as a
  // pattern.
  const bool allows_pattern = given.as_pattern || filter.column->key_type != YKS_KEY_STRING;
  // No trail byte of a character can be taken for a wildcard.
  if (allows_pattern && is_equality && !is_range && text.find_first_of("%?") != text.npos) {
    item.pattern = text;
    return true;
  }
  const auto read = [&](std::string_view bound, SoughtValue& sought) {
    sought.text = bound;
    return !given.by_value ||
           ReadSoughtValue(*filter.column, filter.charset, std::string(bound), sought);
  };
  // TakePiece leaves the upper bound in `text`. A single value becomes both bounds, so Matches can
  // treat it as a range of one.
  const std::string_view low = TakePiece(text, kBoundSeparator);
  return read(low, item.low) && read(is_range ? text : low, item.high);
}

// For a range from 5 to 9, "less" means below 5, "less or equal" up to 9, "greater" above 9 and
// "greater or equal" from 5 on. "Not equal" is answered as "equal", and Passes turns it round.
bool Matches(const Filter& filter, const FilterItem& item) {
  const std::string& text = filter.text;
  switch (filter.relation) {
    case YKS_FILTER_LESS:
      return CompareWithSought(text, item.low) < 0;
    case YKS_FILTER_LESS_EQUAL:
      return CompareWithSought(text, item.high) <= 0;
    case YKS_FILTER_GREATER:
      return CompareWithSought(text, item.high) > 0;
    case YKS_FILTER_GREATER_EQUAL:
      return CompareWithSought(text, item.low) >= 0;
  }
  if (!item.pattern.empty()) {
    return Y_CompareWildcardStr(text.c_str(), item.pattern.c_str(), false, filter.charset);
  }
  return CompareWithSought(text, item.low) >= 0 && CompareWithSought(text, item.high) <= 0;
}

bool AnyItemMatches(Filter& filter, std::string_view text) {
  filter.text = text;
  // The items were lowered in CompileFilter, so both sides are compared in the same case.
  if (filter.ignores_case) LowerCase(filter.text, filter.charset);
  return std::any_of(filter.items.begin(), filter.items.end(),
                     [&](const FilterItem& item) { return Matches(filter, item); });
}

bool AnyValueMatches(Filter& filter, const tagYKS_DATAValue& value) {
  if (value.bytes == nullptr) return false;
  if (filter.column->key_type != YKS_KEY_STRING) {
    char printed[YKS_VALUE_TEXT_SIZE];
    return AnyItemMatches(filter, PrintKey(*filter.column, value.bytes, printed));
  }
  const char separator = filter.column->kind == ColumnKind::kRelation ? '\0' : kValueSeparator;
  for (std::string_view rest(value.bytes, value.length); !rest.empty();) {
    if (AnyItemMatches(filter, TakePiece(rest, separator))) return true;
  }
  return false;
}

// Against "no value", which counts as lower than any value.
bool PassesNoValue(int32_t relation, bool has_value) {
  switch (relation) {
    case YKS_FILTER_LESS:
      return false;
    case YKS_FILTER_LESS_EQUAL:
    case YKS_FILTER_EQUAL:
      return !has_value;
    case YKS_FILTER_GREATER_EQUAL:
      return true;
    // "Greater" and "not equal" come here: any value is above no value.
    default:
      return has_value;
  }
}

}  // namespace

bool CompileFilter(const tagYKS_DATAFlt& given, const Column& column, int32_t charset,
                   Filter& filter) {
  filter.column = &column;
  filter.charset = charset;
  filter.relation = given.relation;
  filter.ignores_case = given.as_pattern && column.key_type == YKS_KEY_STRING;
  std::string value(TextOrEmpty(given.value));
  if (filter.ignores_case) LowerCase(value, charset);
  for (std::string_view rest = value; !rest.empty();) {
    const std::string_view item = TakePiece(rest, kItemSeparator);
    // Empty pieces are skipped, so a value made of separators alone leaves no items and means "no
    // value".
    if (!item.empty() && !CompileItem(given, filter, item)) return false;
  }
  return true;
}

bool Passes(Filter& filter, const tagYKS_DATAValue& value) {
  if (filter.items.empty()) return PassesNoValue(filter.relation, value.bytes != nullptr);
  // An absent value matches no item, so it passes "not equal" and fails the other relations.
  return AnyValueMatches(filter, value) != (filter.relation == YKS_FILTER_NOT_EQUAL);
}

}  // namespace kernel
