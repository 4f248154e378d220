// What the words and wildcards of a query's text mean.
//
// A wildcard that stands by itself, or beside an ideograph, is a gap between words: '?' of one
// position, '%' of any number. One that touches a word of letters or digits makes a pattern of it.
// Between two such words, as in "a%b", it can be read either way.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "node/node.h"

namespace kvo {

struct PhraseUnit {
  const tagYKS_LEXTERM* term = nullptr;  // its first word
  std::string pattern;                   // empty: it is just that word
  uint32_t offset = 0;                   // in positions, of which a gap takes one
  uint32_t length = 1;
  bool is_ideograph = false;
};

struct PhraseReading {
  std::vector<PhraseUnit> units;
  uint32_t open_gaps = 0;    // between the units: '%'
  uint32_t exact_gaps = 0;   // '?'
  bool joins_words = false;  // a pattern holds a wildcard that could also be a gap
};

enum class InnerWildcards : uint8_t { kJoin, kSeparate };

// `terms` are what the kernel cut the node's text into.
PhraseReading ReadPhrase(const QueryNode& node, std::string_view text,
                         std::span<const tagYKS_LEXTERM> terms, InnerWildcards inner);

}  // namespace kvo
