// A pattern in a text column becomes the index words that match it.
#include <string>
#include <vector>

#include "compile/operand_text.h"
#include "compile/prepare.h"
#include "node/node_inits.h"
#include "node/term_list.h"
#include "node/word_forms.h"

namespace kvo {
namespace {

using Forms = std::vector<std::string_view>;

// Every word is there in its plain form, so the others matter only where the column's mode asks for
// them instead, as it can for ideographs.
Forms FormsToMatch(const QueryNode& node, std::string_view pattern) {
  const SearchContext& search = node.eval.root->search;
  const tagYKS_ColumnDict& column = node.eval.column->dict;
  pattern.remove_prefix(std::min(pattern.find_first_not_of("%?"), pattern.size()));
  if (!column.ideograph_variants || pattern.empty() ||
      !Y_IsIdeograph(pattern.data(), KitLength(pattern), search.database.charset)) {
    return {kPlainForm};
  }
  const bool wants_marked = HasSwitch(search, YKS_SWITCH_MARKED_FORMS);
  switch (static_cast<MarkedForms>(column.marked_forms)) {
    case MarkedForms::kOnRequest:
      return {kFirstForm};
    case MarkedForms::kFirst:
      return {wants_marked ? kFirstForm : kPlainForm};
    case MarkedForms::kPlainOrFirst:
      return wants_marked ? Forms{kPlainForm, kFirstForm} : Forms{kPlainForm};
    case MarkedForms::kEitherOrSecond:
      return {wants_marked ? kFirstForm : kPlainForm, kSecondForm};
    default:
      return {kPlainForm};
  }
}

// Adds the words of one form that match a pattern, or the one that is the text itself.
bool AddMatches(TermList& list, std::string text, std::string_view form, int32_t mode) {
  text += form;
  tagYKS_INDEXInfo info{};
  const char* word = YKF_FindDBIndexFirst(&list.index, text.c_str(), mode, &info);
  for (; word != nullptr; word = YKF_FindDBIndexNext(&list.index, &info)) {
    if (*word == '\0') return true;
    if (FormOf(word) == form && !NodeTermListAdd(list, word, info)) return false;
    if (mode == YKS_FIND_EXACT) return true;
  }
  return false;
}

// ---- The kernel's lexical find, which a request may ask for instead of the index's own walk ----

bool IsOneCharacter(std::string_view word, Charset charset) {
  return !word.empty() && CharLength(word, 0, charset) == word.size();
}

// The one character among a pattern's wildcards; empty when it has none or more.
std::string WildcardPatternScan(std::string_view pattern, Charset charset) {
  std::string literal;
  ForEachOperandChar(pattern, charset, [&](std::string_view character, bool is_escaped) {
    if (is_escaped || !IsWildcard(character.front())) literal += character;
  });
  return IsOneCharacter(literal, charset) ? literal : std::string();
}

// The finder passes over words of one multi-byte character.
const char* SkipLoneCharacters(tagYKS_INDEXDesc& index, const char* word, Charset charset) {
  while (word != nullptr && *word != '\0' && word[1] != '\0' && IsOneCharacter(word, charset)) {
    word = YKF_LexicalFindNext(&index);
  }
  return word;
}

const char* TextFindFirst(tagYKS_INDEXDesc& index, const SearchContext& search,
                          const std::string& pattern) {
  if (WildcardOnlyText(pattern)) return nullptr;
  const char* first = YKF_LexicalFindFirst(&index, &search.lexer, pattern.c_str());
  return SkipLoneCharacters(index, first, search.database.charset);
}

const char* TextFindNext(tagYKS_INDEXDesc& index, const SearchContext& search) {
  return SkipLoneCharacters(index, YKF_LexicalFindNext(&index), search.database.charset);
}

// The words are gathered before any is looked up, since the index has one walk at a time.
bool FindWords(TermList& list, const std::string& pattern, std::vector<std::string>& words) {
  RootQueryContext& root = *list.node.eval.root;
  const Charset charset = root.search.database.charset;
  std::string character = WildcardPatternScan(pattern, charset);
  Y_ClearError();
  for (const char* word = TextFindFirst(list.index, root.search, pattern); word != nullptr;
       word = TextFindNext(list.index, root.search)) {
    if (IsOneCharacter(word, charset)) character.clear();
    QueryMemoryCharge(root, sizeof(std::string));
    words.emplace_back(word);
  }
  if (!words.empty() && !character.empty()) words.push_back(std::move(character));
  return LastError() == ErrorCode::kNone;
}

bool ExpandNodeCollect(TermList& list, const std::string& pattern) {
  std::vector<std::string> found;
  const bool uses_finder = HasSwitch(list.node.eval.root->search, YKS_SWITCH_TEXT_FINDER);
  if (uses_finder && !FindWords(list, pattern, found)) return false;
  for (const std::string_view form : FormsToMatch(list.node, pattern)) {
    if (found.empty() && !AddMatches(list, pattern, form, YKS_FIND_PATTERN)) return false;
    for (const std::string& word : found) {
      if (!AddMatches(list, word, form, YKS_FIND_EXACT)) return false;
    }
  }
  return true;
}

}  // namespace

bool ExpandNodeBuild(QueryNode& node) {
  tagYKS_INDEXDesc* index = NodeIndexOpen(node);
  if (index == nullptr) return false;
  TermList list{node, *index};
  return ExpandNodeCollect(list, NodeSearchText(node)) && NodeChildrenFlatten(list) &&
         QueryNodePrepare(node);
}

}  // namespace kvo
