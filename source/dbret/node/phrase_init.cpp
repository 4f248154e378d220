// The text of a term becomes a word, a pattern, a phrase, words with gaps, or several of these.
#include <algorithm>

#include "compile/operand_text.h"
#include "compile/prepare.h"
#include "node/node_types.h"
#include "node/phrase_node.h"
#include "node/phrase_reading.h"
#include "node/range_node.h"
#include "node/restrictions.h"
#include "node/word_forms.h"

namespace kvo {
namespace {

// A lexical term's `form_mark`.
constexpr uint8_t kMarkedFormAlone = 1;
// Leaves the choice to the column's `marked_forms`; a mark that is neither of these two means the
// plain form alone.
constexpr uint8_t kFormsOfColumn = 2;

// A request's `compile_mode`: what becomes of an operand without words.
constexpr int32_t kEmptyOperandFails = -1;
constexpr int32_t kWordlessMatchesAll = 2;
// Takes precedence for an empty text too, which in other modes fails or gives all records.
constexpr int32_t kWordlessIsIgnored = 3;

std::vector<std::string_view> FormsToSearch(const QueryNode& node, uint8_t form_mark) {
  if (form_mark == kMarkedFormAlone) return {kFirstForm};
  if (form_mark != kFormsOfColumn) return {kPlainForm};
  switch (static_cast<MarkedForms>(node.eval.column->dict.marked_forms)) {
    case MarkedForms::kFirst:
      return {kFirstForm};
    case MarkedForms::kPlainOrFirst:
      return {kPlainForm, kFirstForm};
    case MarkedForms::kEitherOrSecond:
      return {HasSwitch(node.eval.root->search, YKS_SWITCH_MARKED_FORMS) ? kFirstForm : kPlainForm,
              kSecondForm};
    default:
      return {kPlainForm};
  }
}

// Looks nothing up: the node only gets its word and type and has still to be prepared.
void MakePattern(QueryNode& node, std::string_view pattern) {
  node.eval.word = pattern;
  node.eval.type = QueryNodeType::kRecordList;
}

void PhraseUnitChild(QueryNode& child, const PhraseUnit& unit) {
  if (unit.pattern.empty()) return PhraseTermVariants(child, *unit.term);
  MakePattern(child, unit.pattern);
}

// The words with commas between them, except between ideographs that follow each other.
std::string JoinedText(std::span<const PhraseUnit> units) {
  std::string text;
  size_t stretch = 0;  // bytes since the last comma
  const PhraseUnit* previous = nullptr;
  for (const PhraseUnit& unit : units) {
    const std::string_view word = unit.pattern.empty() ? FieldText(unit.term->text) : unit.pattern;
    // The comma is left out only if both units are ideographs, no position lies between them and
    // the stretch stays below YKS_TERM_SIZE. After a unit at offset 4 with length 1, one at offset
    // 5 is joined (5 > 5 is false), while one at offset 6 gets a comma.
    if (previous != nullptr && (!previous->is_ideograph || !unit.is_ideograph ||
                                unit.offset > previous->offset + previous->length ||
                                stretch + word.size() >= YKS_TERM_SIZE)) {
      text += ',';
      stretch = 0;
    }
    text += word;
    stretch += word.size();
    previous = &unit;
  }
  return text;
}

// The clone is returned unprepared. PhraseNodeOpen needs its `unit_offset` for the distances and
// its `unit_length` to notice forms that take another number of positions.
QueryNode& NewWord(const QueryNode& node, const PhraseUnit& unit, Restrictions restrictions) {
  QueryNode& word = QueryNodeCloneForWord(node, {});
  word.restrictions = std::move(restrictions);
  word.eval.is_essential = true;
  word.eval.unit_offset = unit.offset;
  word.eval.unit_length = unit.length;
  PhraseUnitChild(word, unit);
  return word;
}

// A phrase stands where its first word does, and FREC counts the whole.
bool AdjacentWordsInit(QueryNode& node, std::span<const PhraseUnit> units) {
  Restrictions of_place = node.restrictions;
  // The frequency stays on the phrase node, which tests it against the number of whole
  // occurrences; on a word it would count that word's own hits.
  of_place.frequency = {};
  std::vector<QueryNode*> words;
  bool is_variable = false;
  for (const PhraseUnit& unit : units) {
    // The exchange hands the remaining restrictions to the first word and leaves empty ones for
    // those that follow.
    words.push_back(&NewWord(node, unit, std::exchange(of_place, {})));
    // An ideograph's pattern may match words of several lengths and so shift what comes after it.
    // Nothing comes after the last unit, so its pattern doesn't matter.
    is_variable |= unit.is_ideograph && !unit.pattern.empty() && &unit != &units.back();
  }
  return PhraseNodeOpen(node, std::move(words), JoinedText(units), is_variable);
}

// The words stand in order in one sentence, as far apart as their '?' demand.
bool WordsWithGapsInit(QueryNode& node, const PhraseReading& reading) {
  Restrictions& asked = node.restrictions;
  // Unlike in AdjacentWordsInit, the frequency leaves the node and applies to each word by itself.
  const Restrictions of_words{.frequency = std::exchange(asked.frequency, {})};
  for (const PhraseUnit& unit : reading.units) {
    node.children.push_back(&NewWord(node, unit, of_words));
    // A weight of 5 becomes 1 for each word, while 0 stays 0.
    node.children.back()->parsed.weight = std::min(node.parsed.weight, 1u);
  }
  if (reading.exact_gaps == 0) {
    asked.sentence.is_set = true;
  } else {
    const uint32_t distance = reading.units.back().offset - reading.units.front().offset;
    // A '%' may stand for nothing, so each takes one off the distance and turns it into a minimum.
    // Outer offsets 0 and 4 demand exactly 4 with '?' alone, but at least 3 when one '%' is among
    // the gaps.
    asked.span = {true, reading.open_gaps != 0 ? Relation::kGreaterEqual : Relation::kEqual,
                  distance - reading.open_gaps};
  }
  node.eval.type = QueryNodeType::kPosAnd;
  return QueryNodePrepare(node);
}

bool ReadingInit(QueryNode& node, const PhraseReading& reading) {
  if (reading.units.empty()) return NodeMakeAllRecords(node);
  if (reading.units.size() == 1) {
    // The text as a whole has had its variants.
    node.eval.variants_tried = kNoMoreVariants;
    PhraseUnitChild(node, reading.units.front());
    // PhraseTermVariants makes a compound term a phrase, but this node is that phrase already, so
    // the term is looked up as one word.
    if (node.eval.type == QueryNodeType::kPhrase) node.eval.type = QueryNodeType::kTerm;
    return QueryNodePrepare(node);
  }
  const bool has_gaps = reading.open_gaps != 0 || reading.exact_gaps != 0;
  return has_gaps ? WordsWithGapsInit(node, reading) : AdjacentWordsInit(node, reading.units);
}

// An index word may hold what parts the words of a query, as "10.5" does for "10.%".
bool TestWholePattern(QueryNode& node, const std::string& text, const PhraseReading& reading,
                      bool& matches) {
  // A single unit whose pattern is as long as the text, such as "ab%" for "ab%", already is the
  // whole pattern, and testing it would only add the same reading twice. On this early return
  // `matches` keeps the caller's value.
  const bool is_read_so =
      reading.units.size() == 1 && reading.units.front().pattern.size() == text.size();
  if (is_read_so || std::any_of(text.begin(), text.end(), IsAsciiSpace)) return true;
  tagYKS_INDEXDesc* index = NodeIndexOpen(node);
  if (index == nullptr) return false;
  const char* word = YKF_FindDBIndexFirst(index, text.c_str(), YKS_FIND_PATTERN, nullptr);
  // An empty word means that nothing matches, which is no failure; null is one, and only that
  // makes the result false.
  matches = word != nullptr && *word != '\0';
  return word != nullptr;
}

// Makes the node whichever of the readings of a text with wildcards matches.
bool PhraseWildcardSplit(QueryNode& node, const std::string& text,
                         std::span<const tagYKS_LEXTERM> terms) {
  const PhraseReading joined = ReadPhrase(node, text, terms, InnerWildcards::kJoin);
  bool is_whole_pattern = false;
  if (!TestWholePattern(node, text, joined, is_whole_pattern)) return false;

  std::vector<QueryNode*> readings;
  const auto add = [&]() -> QueryNode& {
    return *readings.emplace_back(&QueryNodeCloneForWord(node, text));
  };
  if (is_whole_pattern) MakePattern(add(), text);
  // A joined reading of at most one unit is left out if the whole pattern matches. Without such a
  // match it is always added, so `readings` is never empty.
  if ((!is_whole_pattern || joined.units.size() > 1) && !ReadingInit(add(), joined)) return false;
  // For "ab%cd", cut into "ab", "%" and "cd", the joined reading is one pattern, and this one is
  // two words with an open gap.
  if (joined.joins_words &&
      !ReadingInit(add(), ReadPhrase(node, text, terms, InnerWildcards::kSeparate))) {
    return false;
  }
  NodeMakeAlternatives(node, std::move(readings));
  return QueryNodePrepare(node);
}

bool PhrasePlainIndexInit(QueryNode& node, const std::string& text) {
  if (node.eval.index_mode == IndexMode::kDate ||
      WordHasWildcard(text, node.eval.root->search.database.charset)) {
    return RangeNodeInitPattern(node, text);
  }
  auto key = WholeValueKey(node, text);
  if (!key) return false;
  // An empty key is a valid answer that leaves the node without records, unlike a missing key,
  // which is a failure.
  if (key->empty()) {
    NodeMakeEmpty(node);
    return true;
  }
  node.eval.word = std::move(*key);
  node.eval.variants_tried = kNoMoreVariants;
  node.eval.type = QueryNodeType::kTerm;
  return TermNodeInit(node);
}

}  // namespace

// Sets the word and type but doesn't prepare the node, which is left to the caller.
void PhraseTermVariants(QueryNode& node, const tagYKS_LEXTERM& term) {
  const std::string word(FieldText(term.text));
  const std::vector<std::string_view> forms = FormsToSearch(node, term.form_mark);
  if (forms.size() == 1) {
    node.eval.word = word + std::string(forms.front());
    const bool is_compound = term.is_compound && term.form_mark == 0;
    node.eval.type = is_compound ? QueryNodeType::kPhrase : QueryNodeType::kTerm;
    return;
  }
  // Several forms come only with the mark kFormsOfColumn, which is not 0, so no compound term has
  // to be provided for here.
  std::vector<QueryNode*> alternatives;
  for (const std::string_view form : forms) {
    alternatives.push_back(&QueryNodeCloneForWord(node, word + std::string(form)));
    alternatives.back()->eval.type = QueryNodeType::kTerm;
  }
  node.eval.word = word;
  NodeMakeAlternatives(node, std::move(alternatives));
}

// A text that isn't empty but has no words gives all records under kWordlessMatchesAll, and none
// otherwise. An empty one gives all records unless the mode is kEmptyOperandFails or
// kWordlessIsIgnored.
bool EmptyTermNode(QueryNode& node, std::string_view text) {
  const int32_t mode = node.eval.root->search.plan.request.compile_mode;
  node.eval.has_no_words = true;
  if (text.empty() && mode == kEmptyOperandFails) return Fail(ErrorCode::kEmptyOperand);
  if (mode != kWordlessIsIgnored && (text.empty() || mode == kWordlessMatchesAll)) {
    node.eval.column = nullptr;
    node.eval.index_mode = IndexMode::kNoColumn;
    return NodeMakeAllRecords(node);
  }
  NodeMakeEmpty(node);
  if (mode == kWordlessIsIgnored) {
    node.eval.is_dropped = true;
    // Has to follow NodeMakeEmpty, so that the dropped operand isn't taken for one that has run
    // out, as PhraseNodeOpen takes a word whose `current` is kNoRecord.
    node.eval.current = kBeforeFirstRecord;
  }
  return true;
}

bool PhraseNodeInit(QueryNode& node) {
  if (NodeIndexOpen(node) == nullptr) return false;
  node.eval.type = QueryNodeType::kPhrase;
  NodeIndexModeSet(node);
  const std::string text = NodeSearchText(node);
  if (WildcardOnlyText(text)) return NodeMakeAllRecords(node);
  if (node.eval.variants_tried != kNoMoreVariants) {
    if (!TermTextPrepare(node, true, text, false)) return false;
    // The preparation may have turned the node into an OR of variants; the text is then no longer
    // read here.
    if (node.eval.type == QueryNodeType::kOr) return QueryNodePrepare(node);
  }
  // Only a positional index is searched by the lexer's words; for others the text is one whole
  // value, a date or a pattern.
  if (node.eval.index_mode != IndexMode::kPositional) return PhrasePlainIndexInit(node, text);

  const SearchContext& search = node.eval.root->search;
  // The units of a reading point to these terms, so the result must outlive each use of a reading
  // below.
  LexicalResult cut;
  if (!YKF_LexicalPhrase(&search.lexer, text.c_str(), &node.eval.column->dict, &cut.result)) {
    return false;
  }
  if (cut.terms().empty()) return EmptyTermNode(node, text);
  if (WordHasWildcard(text, search.database.charset)) {
    // What the index cannot serve fails also a pattern that names none of its words.
    if (!NodePosUnitCheck(node, node.eval.column->dict.unit_kind)) return false;
    return PhraseWildcardSplit(node, text, cut.terms());
  }
  return ReadingInit(node, ReadPhrase(node, text, cut.terms(), InnerWildcards::kJoin));
}

}  // namespace kvo
