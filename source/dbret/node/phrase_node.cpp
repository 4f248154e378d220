#include "node/phrase_node.h"

#include <algorithm>

#include "compile/prepare.h"
#include "node/node_types.h"
#include "node/operands.h"
#include "node/restrictions.h"
#include "node/sequence.h"
#include "node/word_forms.h"

namespace kvo {
namespace {

// From this version of the lexical analysis on, a word of letters or digits takes one position.
constexpr uint32_t kWholeWordsVersion = 4;

// Where the rarest two words are alike, two of them say no more than one.
constexpr uint32_t kLeadOfUnlike = 2;
constexpr uint32_t kLeadOfAlike = 3;

// The node's children are the same words with the rarest first. The rarest of them, the lead,
// first meet on a record and stand there as in the phrase, before the others are looked for.
struct Phrase {
  std::vector<QueryNode*> words;
  std::vector<SequenceWord> sequence;  // one for each
  bool is_variable = false;
  uint32_t steps = 0;
  std::vector<NodeHit> extended;            // for following words of variable length
  uint32_t lead_count = 0;                  // of the children; 0: no lead
  std::vector<QueryNode*> lead_words;       // in the order of the phrase
  std::vector<SequenceWord> lead_sequence;  // one for each
};

// ---- Preparing ----

// Whether some form of a prepared word takes other positions than the word as it was written.
bool PhraseAltLengthsDiffer(const QueryNode& word, uint32_t length) {
  switch (word.eval.type) {
    case QueryNodeType::kTerm:
      return WordLength(NodeSearchText(word), word.eval.root->search) != length;
    case QueryNodeType::kOr:
      return std::any_of(word.children.begin(), word.children.end(), [&](const QueryNode* form) {
        return PhraseAltLengthsDiffer(*form, length);
      });
    default:
      return word.eval.type != QueryNodeType::kRecordList;
  }
}

void LinkRows(const QueryNode& word, std::vector<uint32_t>& rows) {
  if (word.children.empty() && word.eval.row != 0) rows.push_back(word.eval.row);
  for (const QueryNode* child : word.children) LinkRows(*child, rows);
}

// The words' rows lose their labels: what was searched for is the phrase.
void RegisterPhrase(QueryNode& node, std::string label, size_t first_word_row) {
  std::deque<NodeTableRow>& rows = node.eval.root->rows;
  for (size_t row = first_word_row; row < rows.size(); ++row) rows[row].label.clear();
  NodeTableRegister(node);
  NodeTableRow& row = rows[node.eval.row];
  const Phrase& phrase = node.state.As<Phrase>();
  const EvaluationPart& last = phrase.words.back()->eval;
  const uint32_t length =
      last.unit_offset - phrase.words.front()->eval.unit_offset + last.unit_length;
  row.label = std::move(label);
  row.word_class =
      static_cast<WordClass>(std::min(length, static_cast<uint32_t>(WordClass::kWord)));
  LinkRows(node, row.linked_rows);
}

// How many of the rarest children lead. Words in which the phrase is fixed length only.
uint32_t PhraseLeadCount(std::span<const QueryNode* const> children) {
  if (children.size() <= kLeadOfUnlike) return 0;
  const EvaluationPart& rarest = children[0]->eval;
  const EvaluationPart& next = children[1]->eval;
  const bool are_unlike = rarest.estimate != next.estimate ||
                          rarest.bounds.low != next.bounds.low || rarest.bounds.low == kNoRecord;
  if (are_unlike) return kLeadOfUnlike;
  return children.size() > kLeadOfAlike ? kLeadOfAlike : 0;
}

void PhraseLeadSet(Phrase& phrase, std::span<const QueryNode* const> children) {
  phrase.lead_count = phrase.is_variable ? 0 : PhraseLeadCount(children);
  const std::span<const QueryNode* const> lead = children.first(phrase.lead_count);
  for (size_t i = 0; i < phrase.words.size(); ++i) {
    if (std::find(lead.begin(), lead.end(), phrase.words[i]) == lead.end()) continue;
    phrase.lead_words.push_back(phrase.words[i]);
    phrase.lead_sequence.push_back(phrase.sequence[i]);
  }
}

// ---- Matching ----

bool ReadWordHits(std::span<QueryNode* const> words, std::span<SequenceWord> sequence,
                  RecordId record) {
  for (size_t i = 0; i < words.size(); ++i) {
    QueryNode& word = *words[i];
    if (!NodeCheck(word, true, true)) return false;
    const NodeHitList* list = word.eval.hits;
    if (list == nullptr || !list->is_valid || list->record != record) return false;
    sequence[i].hits = list->hits;
  }
  return true;
}

// Whether the lead words stand on the record at their distances in the phrase at least once.
bool LeadWordsMeet(Phrase& phrase, RecordId record) {
  if (!ReadWordHits(phrase.lead_words, phrase.lead_sequence, record)) return false;
  bool is_met = false;
  FindSequence(phrase.lead_sequence, [&](const NodeHit&) {
    is_met = true;
    return false;
  });
  return is_met;
}

// Lengthens each of `starts` by every hit that begins within it or at most `gap` positions later.
void ExtendOccurrences(std::span<const NodeHit> starts, std::span<const NodeHit> next, uint32_t gap,
                       std::vector<NodeHit>& extended) {
  extended.clear();
  for (const NodeHit& start : starts) {
    while (!next.empty() && PlaceOf(next.front()) <= PlaceOf(start)) next = next.subspan(1);
    for (const NodeHit& hit : next) {
      if (PlaceOf(hit) > EndOf(start) + gap) break;
      extended.emplace_back(start).length = static_cast<uint32_t>(EndOf(hit) - PlaceOf(start));
    }
  }
  // Of those that start together the longest comes first.
  const auto key = [](const NodeHit& hit) { return std::pair(PlaceOf(hit), ~hit.length); };
  std::sort(extended.begin(), extended.end(), [&](auto& a, auto& b) { return key(a) < key(b); });
  const auto is_same = [&](auto& a, auto& b) { return key(a) == key(b); };
  extended.erase(std::unique(extended.begin(), extended.end(), is_same), extended.end());
}

void FindVariableSequence(Phrase& phrase, std::vector<NodeHit>& found) {
  found.assign(phrase.sequence.front().hits.begin(), phrase.sequence.front().hits.end());
  for (size_t i = 1; i < phrase.words.size(); ++i) {
    const EvaluationPart& previous = phrase.words[i - 1]->eval;
    const uint32_t end = previous.unit_offset + previous.unit_length;
    const uint32_t gap = std::max(phrase.sequence[i].offset, end) - end;
    ExtendOccurrences(found, phrase.sequence[i].hits, gap, phrase.extended);
    found.swap(phrase.extended);
  }
  const auto start_together = [](auto& a, auto& b) { return PlaceOf(a) == PlaceOf(b); };
  found.erase(std::unique(found.begin(), found.end(), start_together), found.end());
}

// Builds the node's hits on a record that has all the words.
bool PhraseCheckSequence(QueryNode& node, Phrase& phrase, RecordId record) {
  if (!ReadWordHits(phrase.words, phrase.sequence, record)) return false;
  NodeHitList& list = *node.eval.hits;
  list.hits.clear();
  if (phrase.is_variable) {
    FindVariableSequence(phrase, list.hits);
  } else {
    FindSequence(phrase.sequence, [&](const NodeHit& hit) {
      list.hits.push_back(hit);
      return true;
    });
  }
  list.frequency = static_cast<uint32_t>(list.hits.size());
  list.is_valid = list.frequency != 0 && Admits(node.restrictions.frequency, list.frequency);
  if (!list.is_valid) return false;
  for (NodeHit& hit : list.hits) hit.row = node.eval.row;
  list.record = record;
  list.weight_byte = phrase.words.front()->eval.hits->weight_byte;
  return true;
}

RecordId FindOccurrence(QueryNode& node, RecordId target, bool& ok) {
  Phrase& phrase = node.state.As<Phrase>();
  const std::span<QueryNode* const> lead = std::span(node.children).first(phrase.lead_count);
  while (target != kNoRecord && NodeMayGoOn(node, phrase.steps, ok)) {
    if (!lead.empty()) {
      if (!OperandsAgree(lead, target, ok)) continue;
      if (!LeadWordsMeet(phrase, target)) {
        if (node.eval.root->error) return NodeFail(node, ok);
        --target;
        continue;
      }
    }
    // The lead words stand on the target already, and do not move.
    if (!OperandsAgree(node.children, target, ok)) continue;
    if (PhraseCheckSequence(node, phrase, target)) return target;
    if (node.eval.root->error) return NodeFail(node, ok);
    --target;
  }
  return kNoRecord;
}

}  // namespace

uint32_t WordLength(std::string_view word, const SearchContext& search) {
  const Charset charset = search.database.charset;
  word.remove_suffix(FormOf(word).size());
  if (word.empty() || CharLength(word, 0, charset) == 1) return 1;
  const ptrdiff_t size = KitLength(word);
  if (search.lexer.parse.version >= kWholeWordsVersion &&
      (Y_IsAlphabet(word.data(), size, charset) || Y_IsDigital(word.data(), size, charset))) {
    return 1;
  }
  return static_cast<uint32_t>(Y_NumerateStr(word.data(), size, charset));
}

bool PhraseNodeOpen(QueryNode& node, std::vector<QueryNode*> words, std::string label,
                    bool is_variable) {
  const size_t first_word_row = node.eval.root->rows.size();
  node.children = words;
  for (QueryNode* word : words) {
    if (!QueryNodePrepare(*word)) return false;
    if (word->eval.current == kNoRecord) {
      NodeMakeEmpty(node);
      return true;
    }
    NodeDocBoundsMerge(*word, node);
    is_variable |= word != words.back() && PhraseAltLengthsDiffer(*word, word->eval.unit_length);
  }
  std::stable_sort(node.children.begin(), node.children.end(),
                   [](auto* a, auto* b) { return a->eval.estimate < b->eval.estimate; });

  Phrase& phrase = node.state.Emplace<Phrase>();
  for (const QueryNode* word : words) phrase.sequence.push_back({.offset = word->eval.unit_offset});
  phrase.words = std::move(words);
  phrase.is_variable = is_variable;
  PhraseLeadSet(phrase, node.children);
  EvaluationPart& eval = node.eval;
  eval.type = QueryNodeType::kPhrase;
  eval.unit_kind = eval.column->dict.unit_kind;
  eval.needs_check = true;
  eval.estimate = kUnlimited;
  RegisterPhrase(node, std::move(label), first_word_row);
  return true;
}

RecordId PhraseNodeNext(QueryNode& node, bool& ok) {
  return OperatorNext<FindOccurrence>(node, ok);
}

RecordId PhraseNodeSeek(QueryNode& node, RecordId target, bool& ok) {
  return OperatorSeek<FindOccurrence>(node, target, ok);
}

bool PhraseNodeCheck(QueryNode& node, bool, bool) {
  return node.eval.hits->is_valid = node.eval.current != kNoRecord;
}

}  // namespace kvo
