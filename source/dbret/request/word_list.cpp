#include "request/word_list.h"

#include <algorithm>
#include <vector>

namespace kvo {
namespace {

// By the number of records that hold the word.
bool WordCompareByCount(const HistTerm* a, const HistTerm* b) {
  return a->record_count < b->record_count;
}

// By how often the word occurs in all records.
bool WordCompareByTotal(const HistTerm* a, const HistTerm* b) {
  return a->total_count < b->total_count;
}

// Words of equal counts stay in the order of their names.
std::vector<const HistTerm*> WordListOrder(const WordList& list) {
  std::vector<const HistTerm*> words;
  words.reserve(list.held.size());
  for (const auto& [key, word] : list.held) words.push_back(&word);

  const std::string_view order = list.plan.sort_keys;
  const bool is_descending = order.starts_with('-');
  const bool by_records = order.ends_with("HITS");
  if (by_records || order.ends_with("FREQ")) {
    const auto compare = by_records ? WordCompareByCount : WordCompareByTotal;
    std::stable_sort(words.begin(), words.end(), [&](const HistTerm* a, const HistTerm* b) {
      return is_descending ? compare(b, a) : compare(a, b);
    });
  } else if (is_descending) {
    std::reverse(words.begin(), words.end());
  }
  return words;
}

bool MakeRoom(WordList& list) {
  list.is_full = list.count == list.limit;
  if (!list.is_full) ++list.count;
  return !list.is_full;
}

}  // namespace

void WordListInit(WordList& list, Charset charset, bool keeps_case) {
  list.charset = charset;
  list.keeps_case = keeps_case;
  HistTermsBegin(list.history, charset, kUnlimited);
}

bool WordListInsert(WordList& list, HistTerm word, Charset charset) {
  std::optional<std::string> text = ConvertText(word.text, charset, list.charset, 0);
  if (!text) return false;
  word.text = std::move(*text);
  if (!list.holds_words) return MakeRoom(list) && HistTermAppend(list.history, word);

  std::pair key(list.keeps_case ? word.text : ToLower(word.text, list.charset), word.attribute);
  const auto place = list.held.lower_bound(key);
  if (place != list.held.end() && place->first == key) {
    place->second.record_count += word.record_count;
    place->second.total_count += word.total_count;
    return true;
  }
  if (!MakeRoom(list)) return false;
  list.held.emplace_hint(place, std::move(key), std::move(word));
  return true;
}

bool WordListWrite(WordList& list) {
  std::vector<const HistTerm*> words = WordListOrder(list);
  words.resize(std::min<size_t>(words.size(), list.plan.result_limit));
  return std::all_of(words.begin(), words.end(),
                     [&](const HistTerm* word) { return HistTermAppend(list.history, *word); });
}

}  // namespace kvo
