// SPELL: the index words that a pattern with groups of alternatives spells out.
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "compile/operand_text.h"
#include "compile/prepare.h"
#include "node/index_walk.h"
#include "node/node_types.h"
#include "node/term_list.h"

namespace kvo {
namespace {

// A place in the pattern and what may stand there. The texts are normalised.
struct SpellPlace {
  std::vector<std::string> choices;
  std::vector<std::string> exceptions;  // what its wildcard does not stand for
};

using SpellPattern = std::vector<SpellPlace>;

// ---- Reading the pattern ----

SpellPlace PlaceOfGroup(std::vector<std::string> alternatives) {
  // A group with a single alternative, such as {x}, offers x, nothing and a space. An empty one
  // offers nothing and a space, so the test keeps the empty choice from standing there twice.
  if (alternatives.size() == 1) {
    // It is there, or left out, or the word breaks in two.
    if (!alternatives.front().empty()) alternatives.emplace_back();
    alternatives.emplace_back(" ");
  } else if (WildcardOnlyText(alternatives.front())) {
    // The wildcard stays the only choice, and what follows it becomes the exceptions. More than
    // one alternative is certain here, so a place with a leading wildcard never has an empty list
    // of exceptions.
    return {{alternatives.front()}, {alternatives.begin() + 1, alternatives.end()}};
  }
  return {std::move(alternatives)};
}

// Cuts the operand into places that alternate between plain text and groups, beginning and ending
// with plain text that may be empty. So a{b,c}d becomes the places a, then b or c, then d. Each
// place has at least one choice, which ForEachSpelling relies on.
std::optional<SpellPattern> ReadPattern(std::string_view operand, Charset charset) {
  SpellPattern pattern;
  std::string segment;
  std::vector<std::string> alternatives;
  bool in_group = false;
  bool is_well_formed = true;
  const auto take_segment = [&] { return std::string(TrimSpace(std::exchange(segment, {}))); };
  ForEachOperandChar(operand, charset, [&](std::string_view character, bool is_escaped) {
    const char c = character.front();
    if (is_escaped || (c != '{' && c != '}' && c != ',')) {
      // An escaped brace or comma is plain text. It is escaped again because the spelling is later
      // read as an operand or a pattern once more.
      segment += is_escaped ? EscapeOperand(character, charset) : std::string(character);
      return;
    }
    // An opening brace is right only outside a group, a comma or closing brace only inside one.
    // Nested groups and stray commas thus spoil the pattern, and reading merely runs on to the end
    // before the error is raised.
    is_well_formed &= in_group == (c != '{');
    in_group = c != '}';
    if (c == '{') {
      pattern.push_back({{take_segment()}});
    } else {
      alternatives.push_back(take_segment());
      if (c == '}') pattern.push_back(PlaceOfGroup(std::exchange(alternatives, {})));
    }
  });
  pattern.push_back({{take_segment()}});
  if (is_well_formed && !in_group) return pattern;
  Fail(ErrorCode::kBadFunctionArgument, AsPrompt(operand, charset));
  return std::nullopt;
}

// ---- Spelling it out ----

// Calls `visit` with each text that takes one choice from every place. Their number multiplies
// with each group, so all of them are charged to the query before the first is made.
template <typename Visit>
bool ForEachSpelling(const QueryNode& node, const SpellPattern& pattern, StepPoll& poll,
                     Visit&& visit) {
  // More than any query may hold, and far from overflowing.
  constexpr uint64_t kTooMany = uint64_t{1} << 48;
  uint64_t bytes = sizeof(std::string) + node.parsed.operand.text.size();
  for (const SpellPlace& place : pattern) {
    bytes = std::min(bytes * place.choices.size(), kTooMany);
  }
  QueryMemoryCharge(*node.eval.root, bytes);
  QueryMemoryCharge(*node.eval.root, 0);

  // Counts through the choices like an odometer whose first place turns fastest: a{b,c}{d,e} gives
  // abd, acd, abe, ace.
  std::vector<size_t> chosen(pattern.size());
  std::string spelling;
  for (size_t place = 0; place < pattern.size();) {
    spelling.clear();
    for (size_t i = 0; i < pattern.size(); ++i) spelling += pattern[i].choices[chosen[i]];
    if (MustStop(poll) || !visit(spelling)) return false;
    // Finds the first place that can still move on and sets those before it back to their first
    // choice. When none can, `place` ends at the size of the pattern, which also ends the outer
    // loop.
    for (place = 0; place < pattern.size(); ++place) {
      if (++chosen[place] < pattern[place].choices.size()) break;
      chosen[place] = 0;
    }
  }
  return true;
}

// Whether a text index would cut it into several words.
bool IsMultiWord(std::string_view spelling, Charset charset) {
  bool is_multi_word = false;
  ForEachOperandChar(spelling, charset, [&](std::string_view character, bool is_escaped) {
    // An unescaped wildcard is no separator, whereas an escaped one is judged like any other
    // character.
    if (!is_escaped && IsWildcard(character.front())) return;
    is_multi_word |= !Y_IsAlphabet(character.data(), KitLength(character), charset) &&
                     !Y_IsDigital(character.data(), KitLength(character), charset);
  });
  return is_multi_word;
}

// The state of one expansion. `poll` and `charset` are initialised from `node`, so `node` must
// stay declared before them.
struct SpellExpansion {
  QueryNode& node;
  TermList terms;
  StepPoll poll{node.eval.root->search.plan.watch};
  Charset charset = node.eval.root->search.database.charset;
  std::vector<std::string> excluded{};
  std::unordered_set<uint32_t> met_words{};

  bool NeedsPhrase(std::string_view spelling) const {
    // With unit kind 0 a spelling is looked up as one word, whatever characters it has.
    return terms.index.unit_kind != 0 && IsMultiWord(spelling, charset);
  }
};

// Spells out the exceptions in full before any word is taken. With W for a wildcard, a{W,b,c}d
// excludes abd and acd. A wildcard in another place stays in the excluded text, which is why
// TakeWord compares by pattern and not for equality.
bool CollectExcluded(SpellExpansion& expansion, SpellPattern& pattern) {
  const QueryNode& node = expansion.node;
  const auto exclude = [&](const std::string& spelling) {
    // Exclusion works on single index words, so an exception that needs a phrase is refused as an
    // error.
    if (expansion.NeedsPhrase(spelling)) {
      return Fail(ErrorCode::kExcludedPhrase,
                  AsPrompt(node.parsed.operand.text, expansion.charset));
    }
    const bool keeps_case = node.eval.root->search.lexer.parse.case_sensitive != 0;
    expansion.excluded.push_back(keeps_case ? spelling : ToLower(spelling, expansion.charset));
    return true;
  };
  for (SpellPlace& place : pattern) {
    if (place.exceptions.empty()) continue;
    // The exceptions stand in as the choices while the pattern is spelled, and are swapped back
    // for the next place and the real expansion. After a failure they stay swapped, but the caller
    // then uses the pattern no further.
    std::swap(place.choices, place.exceptions);
    if (!ForEachSpelling(node, pattern, expansion.poll, exclude)) return false;
    std::swap(place.choices, place.exceptions);
  }
  return true;
}

WalkStep TakeWord(SpellExpansion& expansion, const char* word, const tagYKS_INDEXInfo& info) {
  // A marked form would bring back the records of a word that is excluded.
  if (FormMarkOf(word) != '\0' || !expansion.met_words.insert(info.word_number).second) {
    return WalkStep::kGoOn;
  }
  for (const std::string& pattern : expansion.excluded) {
    if (MustStop(expansion.poll)) return WalkStep::kFailed;
    if (Y_CompareWildcardStr(word, pattern.c_str(), 1, expansion.charset)) return WalkStep::kGoOn;
  }
  return GoOnIf(NodeTermListAdd(expansion.terms, word, info));
}

bool TakeSpelling(SpellExpansion& expansion, const std::string& spelling) {
  // A pattern of nothing but optional groups also spells blank text, which names no word.
  if (TrimSpace(spelling).empty()) return true;
  if (expansion.NeedsPhrase(spelling)) {
    // A phrase cannot go through the term list, so it becomes a child of the node at once.
    // NodeChildrenFlatten later joins these children with the words collected.
    QueryNode& phrase = QueryNodeCloneForWord(expansion.node, TrimSpace(spelling));
    phrase.eval.type = QueryNodeType::kPhrase;
    expansion.node.children.push_back(&phrase);
    return true;
  }
  return WalkIndex(expansion.terms.index, WordsLike{spelling.c_str()}, expansion.poll,
                   [&](const char* word, const tagYKS_INDEXInfo& info) {
                     return TakeWord(expansion, word, info);
                   });
}

}  // namespace

bool DictWordExpand(QueryNode& node) {
  auto pattern = ReadPattern(node.parsed.operand.text, node.eval.root->search.database.charset);
  tagYKS_INDEXDesc* index = pattern ? NodeIndexOpen(node) : nullptr;
  if (index == nullptr) return false;
  SpellExpansion expansion{node, {node, *index}};
  const auto take = [&](const std::string& spelling) { return TakeSpelling(expansion, spelling); };
  // The order matters: TakeWord tests a word against the exclusions only when it meets it, so they
  // must be complete first. Flattening then changes what the node is, and only after that can it
  // be prepared.
  return CollectExcluded(expansion, *pattern) &&
         ForEachSpelling(node, *pattern, expansion.poll, take) &&
         NodeChildrenFlatten(expansion.terms) && QueryNodePrepare(node);
}

}  // namespace kvo
