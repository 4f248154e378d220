// Enters the words of a text into its column's index, with their positions and attributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "load/index_builder.h"

namespace kernel {

struct Stretch {
  size_t end;  // in the text; it begins where the one before it ends
  std::span<const tagYKS_Attribute> attributes;
};

struct RecordText {
  uint32_t record;
  std::string_view text;
  std::span<const Stretch> stretches;  // none: the text has no attributes
};

// Adds the number of its words to `word_count`.
bool IndexText(IndexBuilder& index, const Column& column, const tagYKS_WordParseEnv& parse,
               const RecordText& text, uint64_t& word_count);

}  // namespace kernel
