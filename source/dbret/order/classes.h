// The classes of one classification, and which of them a column value falls into.
#pragma once

#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/guards.h"
#include "base/text.h"
#include "kvosearch.h"
#include "order/typed_key.h"

namespace kvo {

struct RecordClass {
  std::string key;      // a number's or a date's key, or a text as it was first met
  uint32_t number = 0;  // from 1, once a value has fallen into it
  uint32_t count = 0;   // its records, as far as the caller has counted them
};

// An index into `classes`.
using ClassIndex = uint32_t;

struct ClassState {
  // Of the column.
  KeyType value_type = YKS_KEY_STRING;
  Charset value_charset = kNoCharset;

  KeyType key_type = YKS_KEY_STRING;
  Charset key_charset = kNoCharset;
  bool match_case = false;
  Owned<tagYKS_REGEX, YKF_RegexDelete> regex{};
  size_t max_classes = 0;

  std::vector<RecordClass> classes{};
  std::unordered_map<std::string, ClassIndex> by_key{};  // texts in lower case, unless case matters
  uint32_t numbered = 0;
  std::string wanted{};  // these two only save allocations
  std::string converted{};
};

// Reads the request's list of values or its regular expression. The column must be filled in.
bool ClassSpecParse(ClassState& state, const tagYKS_ClassDBRec& request);

// Appends each class that a stored value falls into, once; it makes and numbers the new ones. With
// `has_pieces` the value is several, joined by carriage returns.
bool ClassValueKey(ClassState& state, const tagYKS_DATAValue& value, bool has_pieces,
                   std::vector<ClassIndex>& found);

// All the classes, in the order of their keys.
std::vector<ClassIndex> ClassesInOrder(const ClassState& state, bool ascending);
std::string ClassText(const ClassState& state, const RecordClass& record_class);

}  // namespace kvo
