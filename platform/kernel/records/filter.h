// Tests a stored value against a filter's relation and value.
#pragma once

#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "index/word_order.h"

namespace kernel {

// One value, the range between two, or a pattern.
struct FilterItem {
  SoughtValue low;
  SoughtValue high;
  std::string pattern;
};

struct Filter {
  const Column* column = nullptr;
  int32_t charset = 0;
  int32_t relation = YKS_FILTER_EQUAL;
  bool ignores_case = false;
  std::vector<FilterItem> items;  // none: the filter's value is "no value"
  std::string text;               // the value being tested
};

bool CompileFilter(const tagYKS_DATAFlt& given, const Column& column, int32_t charset,
                   Filter& filter);

// A record without a value differs from every value, and is neither below nor above any. One with
// several passes when any of them does, but is unequal only when none is equal.
bool Passes(Filter& filter, const tagYKS_DATAValue& value);

}  // namespace kernel
