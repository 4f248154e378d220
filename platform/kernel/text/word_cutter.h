// Cuts text into words. The indexer, the query cutter and the point trace all use this one cutter,
// so that they agree on what a word is and where it stands.
//
// A word is a run of letters and digits, in which a full stop may stand between two digits, or a
// single ideograph. Every word takes one position. '.', '!', '?' and their Chinese forms end a
// sentence, a line feed ends a segment, and anything else only separates words. A sentence or a
// segment without words is not counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kvokernel.h"

namespace kernel {

// How a word was written before it was folded.
enum class CaseForm : uint8_t {
  kLower,        // it does not begin with a capital; also numbers and ideographs
  kCapitalized,  // it begins with a capital, and has small letters too
  kUpper         // it begins with a capital, and has no small letter
};

// Where a word stands. Everything counts from 0.
struct WordPlace {
  uint32_t segment = 0;
  uint32_t sentence = 0;  // in its segment
  uint32_t position = 0;  // in its sentence
  // The counts that run on, for the position unit kinds that lack segments, sentences or both.
  uint32_t sentence_in_text = 0;
  uint32_t position_in_segment = 0;
  uint32_t position_in_text = 0;
};

struct Word {
  std::string_view bytes;  // as it stands in the text
  // As an index holds it: lower-cased and cut at a character to fewer than YKS_TERM_SIZE bytes.
  // Not terminated, and valid until the cutter's next word.
  std::string_view folded;
  WordPlace place;
  CaseForm case_form = CaseForm::kLower;
  bool is_ideograph = false;
};

// A walk over the words of a text, which allocates nothing:
//
//   WordCutter cutter{text, charset};
//   for (Word word; NextWord(cutter, word);) ...
struct WordCutter {
  std::string_view text;
  int32_t charset = Y_CHARSET_UTF8;
  bool keeps_case = false;  // words are not lower-cased
  // These two are all that a walk needs to be taken up again.
  size_t offset = 0;    // the end of the last word
  WordPlace next = {};  // the place of a word that follows it in the same sentence
  char folded[YKS_TERM_SIZE] = {};
};

// False at the end of the text.
bool NextWord(WordCutter& cutter, Word& word);

}  // namespace kernel
