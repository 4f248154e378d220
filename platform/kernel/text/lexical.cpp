// Cuts record texts and query operands into terms.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "failure.h"
#include "text/word_cutter.h"

namespace kernel {
namespace {

enum FormMark : uint8_t { kPlainForm = 0, kMarkedForm = 1, kFormsOfColumn = 2 };

// The mode of marked forms in which only a caller's option selects them.
constexpr uint8_t kFormsOnRequest = 1;

struct TermList {
  const tagYKS_LEXENV& lexer;
  const tagYKS_ColumnDict* column;  // null for a record's text
  std::vector<tagYKS_LEXTERM> terms;
};

// The first test that applies decides. Column settings tell whether an ideograph has a marked
// form, and the case of the word tells it for others. The caller's option then goes before the
// column's mode.
FormMark FormMarkOf(const TermList& list, const Word& word) {
  const tagYKS_ColumnDict* column = list.column;
  if (column == nullptr || column->marked_forms == 0 || list.lexer.plain_forms) return kPlainForm;
  const bool has_marked_form =
      word.is_ideograph ? column->ideograph_variants != 0 : word.case_form != CaseForm::kLower;
  if (!has_marked_form) return kPlainForm;
  if (list.lexer.option) return kMarkedForm;
  return column->marked_forms == kFormsOnRequest ? kPlainForm : kFormsOfColumn;
}

// Each term starts as a group of its own, named by its index in the list. A text that is too long
// is cut, and the zeroed term supplies the terminator.
void AddTerm(TermList& list, std::string_view text, FormMark form_mark) {
  const auto offset = static_cast<uint32_t>(list.terms.size());
  tagYKS_LEXTERM& term = list.terms.emplace_back();
  text.copy(term.text, sizeof term.text - 1);
  term.form_mark = form_mark;
  term.offset = offset;
  term.group = offset;
}

// Divides a run of ideographs into groups. The one that is left incomplete comes last in the
// direction in which they are formed.
void GroupIdeographs(const tagYKS_LEXENV& lexer, std::span<tagYKS_LEXTERM> run) {
  if (!lexer.free_text || !lexer.parse.dictionary || lexer.group_limit == 0) return;
  for (size_t i = 1; i < run.size(); ++i) {
    // With five ideographs and a limit of 2, the groups are 01 23 4 forwards and 0 12 34
    // backwards. A term that joins takes over the group of the one before it, so a group bears the
    // index of its first term.
    const size_t formed = lexer.direction < 0 ? run.size() - i : i;
    if (formed % lexer.group_limit != 0) run[i].group = run[i - 1].group;
  }
}

void AddWords(TermList& list, std::string_view text) {
  WordCutter cutter{text, list.lexer.parse.charset, list.lexer.parse.case_sensitive != 0};
  size_t run_length = 0;
  const char* run_end = nullptr;
  for (Word word; NextWord(cutter, word);) {
    // A run is made of ideographs that touch in the text. It must be grouped before the next term
    // is added, while its terms are still the last of the list.
    if (!word.is_ideograph || word.bytes.data() != run_end) {
      GroupIdeographs(list.lexer, std::span(list.terms).last(run_length));
      run_length = 0;
    }
    AddTerm(list, word.folded, FormMarkOf(list, word));
    if (word.is_ideograph) ++run_length;
    run_end = word.bytes.data() + word.bytes.size();
  }
  // The run that reaches the end of the text has no following word to close it.
  GroupIdeographs(list.lexer, std::span(list.terms).last(run_length));
}

// An escaped wildcard or backslash becomes part of the literal: 50\%a% gives the words of "50%a"
// and then the wildcard %. A backslash at the very end is dropped.
void AddOperand(TermList& list, std::string_view operand) {
  std::string literal;  // the text since the last wildcard, without its escapes
  bool is_escaped = false;
  while (!operand.empty()) {
    // Going by whole characters keeps a trail byte that equals a backslash from being taken for an
    // escape.
    const std::string_view character =
        operand.substr(0, Y_CharLength(operand.data(), operand.size(), list.lexer.parse.charset));
    operand.remove_prefix(character.size());
    if (!is_escaped && (character == "%" || character == "?")) {
      // The words before a wildcard go first to keep the order of the operand, and no run of
      // ideographs reaches across a wildcard.
      AddWords(list, literal);
      literal.clear();
      AddTerm(list, character, kPlainForm);
    } else if (is_escaped || character != "\\") {
      literal += character;
    }
    is_escaped = !is_escaped && character == "\\";
  }
  AddWords(list, literal);
}

// The copy belongs to the caller, who returns it through YKF_LexicalResultFree. No terms is a
// success with an empty result, and a failed allocation leaves the count at 0.
bool HandOver(const TermList& list, tagYKS_LEXRESULT& result) {
  if (list.terms.empty()) return true;
  result.terms =
      static_cast<tagYKS_LEXTERM*>(Y_MemAlloc(list.terms.size() * sizeof(tagYKS_LEXTERM), 0));
  if (result.terms == nullptr) return false;
  std::copy(list.terms.begin(), list.terms.end(), result.terms);
  result.count = static_cast<uint32_t>(list.terms.size());
  return true;
}

}  // namespace
}  // namespace kernel

// The environment is copied, and groups are formed forwards until the caller sets another
// direction.
int YKF_LexicalParseInit(tagYKS_LEXENV* lexer, const tagYKS_WordParseEnv* parse) {
  *lexer = {.parse = *parse, .direction = 1};
  return 1;
}

void YKF_LexicalParseFree(tagYKS_LEXENV* lexer) { *lexer = {}; }

int YKF_LexicalParse(const tagYKS_LEXENV* lexer, const char* text, size_t length,
                     tagYKS_LEXRESULT* result) {
  *result = {};
  return kernel::Guarded(false, [&] {
    kernel::TermList list{*lexer, nullptr};
    kernel::AddWords(list, {text, length});
    return kernel::HandOver(list, *result);
  });
}

int YKF_LexicalPhrase(const tagYKS_LEXENV* lexer, const char* text, const tagYKS_ColumnDict* column,
                      tagYKS_LEXRESULT* result) {
  *result = {};
  return kernel::Guarded(false, [&] {
    kernel::TermList list{*lexer, column};
    kernel::AddOperand(list, text);
    return kernel::HandOver(list, *result);
  });
}

void YKF_LexicalResultFree(tagYKS_LEXRESULT* result) {
  Y_MemFree(result->terms);
  *result = {};
}

// Counts without storing terms, so there is no result to free.
uint32_t YKF_LexicalTokenSize(const tagYKS_LEXENV* lexer, const char* text, size_t length) {
  kernel::WordCutter cutter{{text, length}, lexer->parse.charset};
  uint32_t count = 0;
  for (kernel::Word word; kernel::NextWord(cutter, word);) ++count;
  return count;
}
