// An open index: the sorted words of one column, and the walk over them.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "catalog/home.h"

namespace kernel {

// Places in the sorted words, from `begin` to before `end`.
struct WordRange {
  size_t begin = 0;
  size_t end = 0;
};

struct WordWalk {
  WordRange ahead;       // the words that are still to be looked at
  WordRange afterwards;  // the second half of a walk outside two bounds
  std::string pattern;   // what they must match; empty: anything
  const StoredWord* current = nullptr;
  uint32_t found = 0;
};

// Callers hold the address of the head.
struct Index {
  tagYKS_INDEXDesc head = {};
  OpenDatabase open;
  const Column* column = nullptr;
  std::span<const StoredWord> words;
  std::span<const char> word_texts;
  std::span<const StoredWord> limit_words;
  WordWalk walk;
};

inline Index& IndexOf(tagYKS_INDEXDesc* head) {
  static_assert(std::is_standard_layout_v<Index>);
  return *reinterpret_cast<Index*>(head);
}

// Describes a word, or the empty word when `word` is null. `info` may be null.
void DescribeWord(const StoredWord* word, size_t place, tagYKS_INDEXInfo* info);

}  // namespace kernel
