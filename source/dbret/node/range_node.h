// The records of many words of an index without positions, gathered into a bitmap at first use.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node/node.h"

namespace kvo {

// The bounds are normalised texts; a missing one is open.
struct WordRange {
  std::optional<std::string> low;
  std::optional<std::string> high;
  bool includes_low = true;
  bool includes_high = true;
  bool is_inside = true;
};

// Each makes the node one that matches the words in a range, of a pattern or period, or of a list.
bool RangeNodeInit(QueryNode& node, const WordRange& range);
bool RangeNodeInitPattern(QueryNode& node, std::string_view pattern);
bool RangeNodeInitWords(QueryNode& node, const std::vector<std::string_view>& words);

// The word under which the node's column indexes the value of a normalised text.
std::optional<std::string> WholeValueKey(QueryNode& node, std::string_view text);

// Whether a column of numbers or dates can be compared with the text, unless the request wants no
// such test.
bool CompValueCheck(const QueryNode& node, std::string_view text);

// The words that a call of BETWEEN or BEYOND asks for, between these bounds or beyond them. A
// record search and a word list read its brackets by this one rule.
WordRange BoundsFunctionRange(const ParsedPart& call, std::string low, std::string high);

// BETWEEN and BEYOND.
bool BoundsFunctionInit(QueryNode& node);

}  // namespace kvo
