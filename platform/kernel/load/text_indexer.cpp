/*
 * Cuts a record's text into words and enters each one in the column's index, together with a unit
 * of bytes that tells where it stands. IndexText first turns the stretches into one attribute word
 * each, then walks the words and the stretches side by side in text order. For each word
 * ComposeUnit fills the unit, and EnterForm adds an occurrence under the folded form and any
 * marked ones. The steps share one TextIndexer whose unit buffer is rewritten each time, so a unit
 * must be composed before its forms are entered.
 */
#include "load/text_indexer.h"

#include <string>

#include "load/refusal.h"
#include "text/word_cutter.h"

namespace kernel {
namespace {

// Any other nonzero `marked_forms` gives the first mark alone.
constexpr uint8_t kFormsWithSecondMark = 4;
constexpr uint32_t kStretchKeyShift = 8;  // leaves a key's low byte free
// 16777215, the highest number that still fits in 32 bits after the shift.
constexpr uint32_t kMaxStretches = UINT32_MAX >> kStretchKeyShift;

struct TextIndexer {
  IndexBuilder& index;
  const Column& column;
  uint32_t record;
  UnitLayout layout;
  std::string unit = {};    // of the word being entered
  std::string marked = {};  // one of its marked forms
};

// The argument's type decides how many bytes are written, so callers cast to the width that the
// unit needs.
template <typename Field>
void AppendField(std::string& bytes, Field field) {
  bytes.append(reinterpret_cast<const char*>(&field), sizeof field);
}

// What an attribute becomes depends on the column's limit kind: a bit of the stretch's word, the
// whole word, or an occurrence in the attribute's own list, which leaves the word as it was.
bool AddAttribute(TextIndexer& indexer, const tagYKS_Attribute& given, uint32_t& word) {
  const Column& column = indexer.column;
  const std::string_view name = TextOrEmpty(given.name);
  const auto place = static_cast<uint32_t>(FindAttribute(column, name));
  if (place == column.attributes.size()) return Refuse("there is no attribute " + Quoted(name));
  if (column.attributes[place].has_value != (given.has_value != 0)) {
    return Refuse("attribute " + Quoted(name) +
                  (given.has_value ? " is a flag" : " needs a value"));
  }
  const uint32_t value = given.has_value ? given.value : 0;
  if (column.limit_kind == YKS_LIMIT_BITS) {
    word |= 1u << place;
  } else if (column.limit_kind == YKS_LIMIT_VALUE) {
    // A word that is taken is never 0, even for the first attribute with value 0, because the
    // place is stored plus 1.
    if (word != 0) return Refuse("a stretch can have only one attribute");
    if (value > kMaxAttributeValue) return Refuse("the value of " + Quoted(name) + " is too large");
    word = (place + 1) << kAttributeValueBits | value;
  } else {
    // The stretch's key in `word` has an empty low byte. For the second stretch and the first
    // attribute, 0x200 becomes 0x201.
    const uint32_t low_byte = column.masks_limit_keys ? static_cast<uint8_t>(place + 1) : 0;
    indexer.unit.clear();
    AppendField(indexer.unit, LimitUnit{word | low_byte, value});
    AddOccurrence(indexer.index.limits[place], indexer.record, indexer.unit);
  }
  return true;
}

// The attribute word of each stretch.
bool EnterStretches(TextIndexer& indexer, std::span<const Stretch> stretches,
                    std::vector<uint32_t>& words) {
  if (stretches.size() > kMaxStretches) return Refuse("the text has too many stretches");
  const bool has_keys = indexer.column.limit_kind == YKS_LIMIT_OBJECTS;
  for (const Stretch& stretch : stretches) {
    // Keys count from 1, so 0 remains for a text without stretches.
    uint32_t word = has_keys ? static_cast<uint32_t>(words.size() + 1) << kStretchKeyShift : 0;
    for (const tagYKS_Attribute& attribute : stretch.attributes) {
      if (!AddAttribute(indexer, attribute, word)) return false;
    }
    words.push_back(word);
  }
  return true;
}

// False when a count does not fit its field.
bool ComposeUnit(TextIndexer& indexer, const WordPlace& place, uint32_t attribute_word) {
  const UnitLayout& layout = indexer.layout;
  std::string& unit = indexer.unit;
  uint32_t all_counts = 0;
  const auto append_count = [&](uint32_t count) {
    // The OR of the counts exceeds 65535 exactly when one of them does, so a single test at the
    // end covers them all. A unit with a truncated count is not entered, since IndexText refuses
    // the text first.
    all_counts |= count;
    AppendField(unit, static_cast<uint16_t>(count));
  };
  unit.clear();
  if (layout.has_segment) append_count(place.segment);
  if (layout.has_sentence) {
    append_count(layout.has_segment ? place.sentence : place.sentence_in_text);
    append_count(place.position);
  } else if (layout.has_wide_position) {
    // Written in full and kept out of `all_counts`, so a long text does not fail here.
    AppendField(unit, place.position_in_text);
  } else {
    append_count(layout.has_segment ? place.position_in_segment : place.position_in_text);
  }
  if (layout.has_attribute) AppendField(unit, attribute_word);
  return all_counts <= UINT16_MAX;
}

void EnterForm(TextIndexer& indexer, std::string_view form) {
  AddOccurrence(FindOrAdd(indexer.index.words, form), indexer.record, indexer.unit);
}

void EnterMarkedForms(TextIndexer& indexer, const Word& word) {
  const tagYKS_ColumnDict& dict = indexer.column.dict;
  const auto enter = [&](char mark) {
    EnterForm(indexer, indexer.marked.assign(word.folded).append(1, mark));
  };
  // An upper-case word gets the first mark too, and then the second where the dictionary asks for
  // it. For ideographs the first mark depends on the dictionary alone.
  if (word.is_ideograph ? dict.ideograph_variants != 0 : word.case_form != CaseForm::kLower) {
    enter(kFirstMark);
  }
  if (dict.marked_forms == kFormsWithSecondMark && word.case_form == CaseForm::kUpper) {
    enter(kSecondMark);
  }
}

}  // namespace

bool IndexText(IndexBuilder& index, const Column& column, const tagYKS_WordParseEnv& parse,
               const RecordText& text, uint64_t& word_count) {
  TextIndexer indexer = {index, column, text.record, LayOutUnit(column.dict.unit_kind)};
  std::vector<uint32_t> attribute_words;
  if (!EnterStretches(indexer, text.stretches, attribute_words)) return false;

  size_t stretch = 0;
  WordCutter cutter{text.text, parse.charset, parse.case_sensitive != 0};
  for (Word word; NextWord(cutter, word); ++word_count) {
    // A word belongs to the stretch that holds its first byte: with ends 5 and 9, a word at offset
    // 5 is in the second. Words beyond the last end stay with the last stretch.
    const auto offset = static_cast<size_t>(word.bytes.data() - text.text.data());
    while (stretch + 1 < text.stretches.size() && offset >= text.stretches[stretch].end) ++stretch;
    if (!ComposeUnit(indexer, word.place, attribute_words.empty() ? 0 : attribute_words[stretch])) {
      return Refuse("the text is too long for its position kind; kind 11 holds any text");
    }
    EnterForm(indexer, word.folded);
    if (column.dict.marked_forms != 0) EnterMarkedForms(indexer, word);
  }
  return true;
}

}  // namespace kernel
