// Opening an index, and finding its words.
#include "index/index.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "failure.h"
#include "index/word_order.h"
#include "storage/record_weight.h"

namespace kernel {
namespace {

// Stands in a query for the name of the user that the index handle carries.
constexpr std::string_view kUserWord = "$USER";
constexpr char kEscape = '\\';

int32_t CharsetOf(const Index& index) { return index.open.database->dict.charset; }

bool MapWords(Index& index) {
  const SealedFile& file = *index.open.files->data;
  const StoredColumn& stored = index.open.files->columns[index.column->dict.id - 1];
  if (!ReadArray(file, stored.words, index.words) ||
      !ReadArray(file, stored.word_texts, index.word_texts) ||
      !ReadArray(file, stored.limit_words, index.limit_words)) {
    return false;
  }
  // Words are handed out as pointers into this block, so it must end in a zero for the last one to
  // be terminated.
  return index.word_texts.empty() || index.word_texts.back() == '\0' || FailDamaged(file);
}

const char* TextOf(const Index& index, const StoredWord& word) {
  // An offset beyond the block yields an empty text instead of a pointer outside it.
  return word.text < index.word_texts.size() ? &index.word_texts[word.text] : "";
}

// The place of the first word for which `is_before` does not hold.
template <typename IsBefore>
size_t FirstPlace(const Index& index, IsBefore is_before) {
  // A binary search: `is_before` must hold for a run of words from the start and for none after
  // it. If it holds for all, the answer is the number of words.
  const auto found =
      std::partition_point(index.words.begin(), index.words.end(),
                           [&](const StoredWord& word) { return is_before(TextOf(index, word)); });
  return static_cast<size_t>(found - index.words.begin());
}

WordRange FindValue(const Index& index, const SoughtValue& sought) {
  const auto order = [&](const char* word) { return CompareWithSought(word, sought); };
  const size_t begin = FirstPlace(index, [&](const char* word) { return order(word) < 0; });
  // A date sought may be a whole period and so match many neighbouring words. Other kinds match
  // one word at most.
  if (sought.kind == ColumnKind::kDate) {
    return {begin, FirstPlace(index, [&](const char* word) { return order(word) <= 0; })};
  }
  const bool is_there = begin < index.words.size() && order(TextOf(index, index.words[begin])) == 0;
  // Found at place 5 this is {5, 6}; not found it is {5, 5}, which still tells where the word
  // would stand.
  return {begin, begin + is_there};
}

// Compares each word cut to the prefix's length. Among "aa", "ab", "abc" and "b", the prefix "ab"
// gives {1, 3}. An empty prefix takes in all words.
WordRange FindPrefix(const Index& index, std::string_view prefix) {
  const auto start = [&](std::string_view word) { return word.substr(0, prefix.size()); };
  return {FirstPlace(index, [&](const char* word) { return start(word) < prefix; }),
          FirstPlace(index, [&](const char* word) { return start(word) <= prefix; })};
}

// A query's word, spelt as the index would hold it.
std::string Fold(const Index& index, std::string_view word) {
  if (SameName(word, kUserWord)) {
    // When the user is not in the catalog, the word is sought as it was written.
    if (const User* user = FindById(index.open.snapshot->catalog.users, index.head.user)) {
      word = user->dict.name;
    }
  }
  std::string folded(word);
  if (!index.head.is_numeric && !index.open.database->dict.parse.case_sensitive) {
    LowerCase(folded, CharsetOf(index));
  }
  return folded;
}

// The words that a value stands for; when there are none, the empty range at its place.
bool FindWord(const Index& index, std::string word, WordRange& range) {
  if (!index.head.is_numeric && !word.starts_with(kFirstMark)) {
    // The cut falls between characters, so a multibyte one is not split. Marked words are left
    // whole.
    word.resize(CutAtCharacter(word, kMaxStringWord, CharsetOf(index)).size());
  }
  SoughtValue sought;
  if (!ReadSoughtValue(*index.column, CharsetOf(index), word, sought)) return false;
  range = FindValue(index, sought);
  return true;
}

// Takes the text before a pattern's first wildcard, without its escapes, and answers whether there
// is a wildcard.
bool ReadLiteralStart(std::string_view pattern, int32_t charset, std::string& literal) {
  // From ab\%c%d this takes "ab%c" and stops at the second percent sign. An escape at the very end
  // has nothing to protect and is kept as a character.
  while (!pattern.empty()) {
    if (pattern[0] == '%' || pattern[0] == '?') return true;
    if (pattern[0] == kEscape && pattern.size() > 1) pattern.remove_prefix(1);
    // Going by whole characters keeps a later byte of a multibyte one from being taken for a
    // wildcard.
    const size_t length = Y_CharLength(pattern.data(), pattern.size(), charset);
    literal.append(pattern.substr(0, length));
    pattern.remove_prefix(length);
  }
  return false;
}

bool StartAtPattern(Index& index, std::string pattern) {
  std::string literal;
  if (!ReadLiteralStart(pattern, CharsetOf(index), literal)) {
    // Without a wildcard the pattern is a plain word, and its escapes are already gone from
    // `literal`.
    return FindWord(index, std::move(literal), index.walk.ahead);
  }
  // Numbers with the same first digits do not lie side by side.
  index.walk.ahead = FindPrefix(index, index.column->kind == ColumnKind::kNumber ? "" : literal);
  // The range holds the words that share the literal start; NextMatch still tests each one against
  // the whole pattern.
  index.walk.pattern = std::move(pattern);
  return true;
}

bool StartAtWord(Index& index, const std::string& word) {
  WordRange& range = index.walk.ahead;
  if (!FindWord(index, word, range)) return false;
  if (range.begin < range.end) {
    // As an index word, a day is its midnight and not its whole period.
    if (word == TextOf(index, index.words[range.begin])) range.end = range.begin + 1;
    return true;
  }
  // A query may still hold the escapes that kept its characters from being wildcards.
  std::string literal;
  // The second search is for a word that has an escape and no real wildcard. In the other cases
  // the empty range stands, and the walk succeeds without finding a word.
  return word.find(kEscape) == word.npos || ReadLiteralStart(word, CharsetOf(index), literal) ||
         FindWord(index, std::move(literal), range);
}

bool StartBefore(Index& index, std::string word, size_t distance) {
  WordRange place;
  if (!FindWord(index, std::move(word), place)) return false;
  // From place 10 a distance of 3 starts at 7, and from place 2 it starts at 0. The walk then runs
  // on to the end of the index.
  index.walk.ahead = {place.begin - std::min(place.begin, distance), index.words.size()};
  return true;
}

bool StartAtRange(Index& index, const tagYKS_INDEXFindEx& range) {
  const size_t count = index.words.size();
  // A missing bound becomes an empty range at its end of the index, so whether it is included
  // makes no difference.
  WordRange low = {0, 0};
  WordRange high = {count, count};
  if ((range.low != nullptr && !FindWord(index, Fold(index, range.low), low)) ||
      (range.high != nullptr && !FindWord(index, Fold(index, range.high), high))) {
    return false;
  }
  if (range.inside) {
    // With the bounds at places 3 and 8, both included, this walks {3, 9}; with both excluded, {4,
    // 8}. Bounds in the wrong order give a range that ends before it begins, which counts as
    // empty.
    index.walk.ahead = {range.includes_low ? low.begin : low.end,
                        range.includes_high ? high.end : high.begin};
  } else {
    const size_t below = range.includes_low ? low.end : low.begin;
    index.walk.ahead = {0, below};
    // Outside the same bounds, both included, the parts are {0, 4} and {8, count}. The maximum
    // keeps the second part from starting inside the first, so no word comes twice.
    index.walk.afterwards = {std::max(below, range.includes_high ? high.begin : high.end), count};
  }
  return true;
}

const StoredWord* NextMatch(Index& index) {
  WordWalk& walk = index.walk;
  // Turns to the second part when the first is used up, and leaves nothing behind it. Only
  // StartAtRange sets a second part, and it sets no pattern, so the loop below cannot run through
  // the first part without a match.
  if (walk.ahead.begin >= walk.ahead.end) walk.ahead = std::exchange(walk.afterwards, {});
  while (walk.ahead.begin < walk.ahead.end) {
    const StoredWord& word = index.words[walk.ahead.begin++];
    if (walk.pattern.empty() ||
        Y_CompareWildcardStr(TextOf(index, word), walk.pattern.c_str(), true, CharsetOf(index))) {
      return &word;
    }
  }
  return nullptr;
}

// Starts a new walk as `start` says, and answers its first word.
template <typename Start>
const char* Walk(tagYKS_INDEXDesc* head, tagYKS_INDEXInfo* info, Start start) {
  Index& index = IndexOf(head);
  // Clears the pattern, the second part and the count of words found, which would otherwise carry
  // over from the last walk.
  index.walk = {};
  // Null means that the walk could not start; a walk without a match answers an empty text.
  return Guarded(false, [&] { return start(index); }) ? YKF_FindDBIndexNext(head, info) : nullptr;
}

// Passes over marked forms, and turns the empty word into null.
const char* SkipMarked(tagYKS_INDEXDesc* index, const char* word) {
  for (; word != nullptr && *word != '\0'; word = YKF_FindDBIndexNext(index, nullptr)) {
    const char last = std::string_view(word).back();
    if (last != kFirstMark && last != kSecondMark) return word;
  }
  // An empty word is the end of the walk and no error. Null came from a failed start, so its error
  // is kept.
  if (word != nullptr) Y_ClearError();
  return nullptr;
}

}  // namespace

void DescribeWord(const StoredWord* word, size_t place, tagYKS_INDEXInfo* info) {
  if (info == nullptr) return;
  *info = {};
  if (word == nullptr) return;
  info->total_count = word->occurrences;
  // Words are numbered from 1 for callers, which leaves 0 in the cleared structure to mean that
  // there is none.
  info->word_number = static_cast<uint32_t>(place + 1);
  info->record_count = word->record_count;
  info->highest_record = word->highest_record;
  info->lowest_record = word->lowest_record;
  info->length = 1;
}

}  // namespace kernel

using namespace kernel;

// The caller gets a pointer to the head inside a larger Index and must give it back through
// YKF_CloseDBIndex. The handle holds its snapshot, so the mapped words stay valid when the home
// changes or closes.
tagYKS_INDEXDesc* YKF_OpenDBIndex(uint32_t database, uint32_t column_id) {
  return Guarded<tagYKS_INDEXDesc*>(nullptr, [&]() -> tagYKS_INDEXDesc* {
    auto index = std::make_unique<Index>();
    if (!Open(database, index->open)) return nullptr;
    const Column* column = index->column = RequireColumn(*index->open.database, column_id);
    if (column == nullptr) return nullptr;
    if (!(column->dict.is_indexed ? MapWords(*index) : Fail(YKE_NO_INDEX, column->dict.name))) {
      return nullptr;
    }
    tagYKS_INDEXDesc& head = index->head;
    // This is the highest record number, whatever the states of the records are.
    head.record_count = index->open.database->max_id;
    head.unit_kind = column->dict.unit_kind;
    head.limit_kind = column->limit_kind;
    head.is_numeric = column->key_type != YKS_KEY_STRING;
    head.masks_limit_keys = column->masks_limit_keys;
    head.weights = column->has_weight_bytes ? RecordWeights().data() : nullptr;
    // Ownership is given up last, so each earlier way out frees the index.
    return &index.release()->head;
  });
}

void YKF_CloseDBIndex(tagYKS_INDEXDesc* index) {
  if (index != nullptr) delete &IndexOf(index);
}

const char* YKF_FindDBIndexFirst(tagYKS_INDEXDesc* head, const char* word, int32_t mode,
                                 tagYKS_INDEXInfo* info) {
  return Walk(head, info, [&](Index& index) {
    std::string folded = Fold(index, TextOrEmpty(word));
    // A negative mode starts before the word: -1 at its place, and -4 three words earlier.
    if (mode < 0) return StartBefore(index, std::move(folded), static_cast<size_t>(-1 - mode));
    return mode == YKS_FIND_PATTERN ? StartAtPattern(index, std::move(folded))
                                    : StartAtWord(index, folded);
  });
}

const char* YKF_FindDBIndexFirstEx(tagYKS_INDEXDesc* head, const tagYKS_INDEXFindEx* range,
                                   tagYKS_INDEXInfo* info) {
  return Walk(head, info, [&](Index& index) { return StartAtRange(index, *range); });
}

const char* YKF_FindDBIndexNext(tagYKS_INDEXDesc* head, tagYKS_INDEXInfo* info) {
  Index& index = IndexOf(head);
  // The limit counts the words answered since the walk began, and 0 stands for no limit.
  const bool is_at_limit = head->word_limit != 0 && index.walk.found >= head->word_limit;
  index.walk.current = is_at_limit ? nullptr : NextMatch(index);
  index.walk.found += index.walk.current != nullptr;
  return YKF_FindDBIndexCurrent(head, info);
}

// Repeats the word that the last step reached without moving on. Before a walk or after its end
// the text is empty and `info` is cleared.
const char* YKF_FindDBIndexCurrent(tagYKS_INDEXDesc* head, tagYKS_INDEXInfo* info) {
  const Index& index = IndexOf(head);
  const StoredWord* word = index.walk.current;
  DescribeWord(word, word != nullptr ? static_cast<size_t>(word - index.words.data()) : 0, info);
  return word != nullptr ? TextOf(index, *word) : "";
}

const char* YKF_LexicalFindFirst(tagYKS_INDEXDesc* index, const tagYKS_LEXENV*,
                                 const char* pattern) {
  // Marked forms at the start are skipped too, so the first answer may lie several words into the
  // walk.
  return SkipMarked(index, YKF_FindDBIndexFirst(index, pattern, YKS_FIND_PATTERN, nullptr));
}

const char* YKF_LexicalFindNext(tagYKS_INDEXDesc* index) {
  return SkipMarked(index, YKF_FindDBIndexNext(index, nullptr));
}
