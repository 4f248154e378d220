// The words that a word request has found, on their way into its result.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "compile/search_context.h"
#include "history/terms.h"

namespace kvo {

struct WordList {
  const SearchPlan& plan;
  HistHandle& history;
  uint32_t limit = kUnlimited;  // of words gathered
  // Words that have to be merged or ordered are held until the end; others are written as they
  // come.
  bool holds_words = false;
  Charset charset = kNoCharset;  // of the result
  bool keeps_case = false;
  uint32_t count = 0;
  bool is_full = false;  // a word has been refused
  // By the text as it is compared, and the attribute.
  std::map<std::pair<std::string, uint16_t>, HistTerm> held{};
};

// Comes before the first word.
void WordListInit(WordList& list, Charset charset, bool keeps_case);
// Takes a word in `charset`, or adds its counts to those that it has. One beyond the limit is
// refused without an error, and makes the list full.
bool WordListInsert(WordList& list, HistTerm word, Charset charset);
// Writes the words that were held, in the order and up to the result limit of the request.
bool WordListWrite(WordList& list);

}  // namespace kvo
