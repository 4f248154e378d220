/*
 * Answers which words a dictionary relates to a query word, either from the columns of a
 * thesaurus, synonym or antonym database or from a loaded language module. CognateDictOpen picks
 * and checks the source, and CognateDictGetWords puts questions to it. A database question opens
 * the index of the relation's column, walks the entries that fit the word, and splits the stored
 * values of their records into words. A CognateList gathers these and knows the repeats, which is
 * what ends the transitive walks. The CognateDict keeps its index open between questions, so it
 * changes while it answers.
 */
#include "node/cognate_dict.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "compile/operand_text.h"
#include "node/index_walk.h"

namespace kvo {
namespace {

constexpr int32_t kUnknownKindMark = 70;
constexpr int32_t kUnknownRelationMark = 71;
constexpr size_t kLongestWord = 1017;  // a longer one is passed over
constexpr size_t kRecordsPerRead = 64;

using Words = std::vector<std::string>;

// ---- Opening ----

bool IsDictionaryKind(uint32_t kind) {
  return kind == YKS_KIND_THESAURUS || kind == YKS_KIND_SYNONYMS || kind == YKS_KIND_ANTONYMS;
}

// Nothing compares the declared pointer type with the module's function, so the signatures in
// LanguageModule must match the module's own.
template <typename Function>
bool ImportFromModule(const char* name, Function& function) {
  function = reinterpret_cast<Function>(Y_OEMImportFunc("LEXIMOD", name));
  return function != nullptr;
}

// A module may fail without giving a number; zero then becomes Y_ERROR_MODULE.
bool FailInModule(int32_t error) {
  return Fail(static_cast<ErrorCode>(error != 0 ? error : Y_ERROR_MODULE));
}

bool OpenModule(LanguageModule& module, Charset charset) {
  void (*close_dict)(void*) = nullptr;
  if (!ImportFromModule("OpenDict", module.open_dict) ||
      !ImportFromModule("CognateWords", module.cognate_words) ||
      !ImportFromModule("CloseDict", close_dict)) {
    // A function that cannot be imported is no failure: the dictionary stays null, and AskModule
    // then answers the word alone.
    return true;
  }
  int32_t error = 0;
  module.dictionary = {module.open_dict(charset, &error), close_dict};
  return module.dictionary || FailInModule(error);
}

bool FindNamedDatabase(CognateDict& dict) {
  // "LEX.ANIMALS" has its dot at 3, so the owner is "LEX" and the name starts at 4. Without a dot,
  // substr takes the whole name and the owner is passed as null.
  const size_t dot = dict.name.find('.');
  const bool has_owner = dot != std::string::npos;
  const std::string first = dict.name.substr(0, dot);
  if (!YKF_GetDatabaseDict(0, dict.name.c_str() + (has_owner ? dot + 1 : 0),
                           has_owner ? first.c_str() : nullptr, &dict.database)) {
    return LastError() == ErrorCode::kNoDatabase && Fail(ErrorCode::kNoDictionary, first);
  }
  // Charsets clash only when both are known and differ.
  const Charset own = dict.database.charset;
  return dict.charset == kNoCharset || own == kNoCharset || own == dict.charset ||
         Fail(ErrorCode::kDictionaryCharset, dict.name);
}

// The kind that was asked for matters only without a name; a named database is judged by its own
// kind at the end.
bool FindDatabase(CognateDict& dict) {
  if (!dict.name.empty()) {
    if (!FindNamedDatabase(dict)) return false;
  } else if (!IsDictionaryKind(dict.kind)) {
    return FailAtMark(ErrorCode::kInternal, kUnknownKindMark);
  } else if (!YKF_GetConfigDictionary(dict.kind, dict.charset, &dict.database)) {
    return false;
  }
  dict.charset = dict.database.charset;
  return IsDictionaryKind(dict.database.kind) || Fail(ErrorCode::kNotADictionary, dict.name);
}

bool CognateIndexOpen(CognateDict& dict, FunctionCode relation) {
  // In the order of the function codes.
  static constexpr struct {
    // The keyword is only the prompt when the dictionary is of the wrong kind. BT and NT stand
    // twice because the transitive relations read the same columns; only the walk differs.
    const char* keyword;
    const char* column;
  } kRelations[] = {{"BT", "CBT"}, {"NT", "CNT"},   {"PT", "CPT"}, {"UF", "CUF"},
                    {"AB", "CAB"}, {"ABF", "CABF"}, {"RT", "CRT"}, {"LE", "CLE"},
                    {"BT", "CBT"}, {"NT", "CNT"},   {"ST", "STM"}, {"AT", "ATM"}};
  if (!IsDictionaryFunction(relation))
    return FailAtMark(ErrorCode::kInternal, kUnknownRelationMark);
  const auto [keyword, column_name] = kRelations[static_cast<size_t>(relation) - 1];
  if (dict.database.kind != DictionaryKindOf(relation)) {
    return Fail(ErrorCode::kWrongDictionaryKind, keyword);
  }
  // Questions on the same column share the open index. If opening fails, the name is already
  // stored, but the null index makes the next question try again.
  if (!dict.index || dict.column_name != column_name) {
    tagYKS_ColumnDict column;
    if (!YKF_GetColumnDict(dict.database.id, 0, column_name, &column)) return false;
    dict.index.reset(YKF_OpenDBIndex(dict.database.id, column.id));
    dict.column_name = column_name;
    dict.column = column.id;
    if (!dict.index) return false;
  }
  if (!dict.data) dict.data.reset(YKF_OpenDBData(dict.database.id));
  return dict.data != nullptr;
}

// ---- Reading records ----

Words ZeroTerminatedWords(std::string_view value) {
  Words words;
  while (!value.empty()) {
    // Writing / for the zero byte, hot/warm//cold/ gives "hot", "warm", "" and "cold". A last word
    // without its zero is kept too, since the size stands in for npos.
    const size_t length = std::min(value.find('\0'), value.size());
    words.emplace_back(value.substr(0, length));
    value.remove_prefix(std::min(length + 1, value.size()));
  }
  return words;
}

// An empty word parts the two sides of an antonym record.
void KeepOppositeSide(const CognateDict& dict, const char* looked_up, Words& words) {
  const auto is_looked_up = [&](const std::string& word) {
    if (dict.database.parse.case_sensitive) return word == looked_up;
    return Y_CompareCaseStr(word.c_str(), looked_up, dict.charset) == 0;
  };
  // With "hot", "warm", "", "cold", looking up "warm" leaves "" and "cold", and looking up "cold"
  // leaves "hot" and "warm". CognateWordAdd drops the empty word that stays in the first case.
  const auto parting = std::find(words.begin(), words.end(), "");
  if (std::any_of(words.begin(), parting, is_looked_up)) {
    words.erase(words.begin(), parting);
  } else {
    words.erase(parting, words.end());
  }
}

// In ascending order.
bool ReadRecordIds(CognateDict& dict, const tagYKS_INDEXInfo& info, std::vector<RecordId>& ids) {
  const IndexObject object(YKF_MakeDBIndexObject(dict.index.get(), nullptr, &info));
  if (!object) return false;
  std::array<RecordId, kRecordsPerRead> chunk;
  for (;;) {
    const int32_t count = YKF_GetDBIndexRecords(object.get(), chunk.data(), chunk.size());
    if (count < 0) return false;
    if (count == 0) break;
    ids.insert(ids.end(), chunk.begin(), chunk.begin() + count);
  }
  // The index hands out the highest record first across all chunks, so the list is turned round
  // once, after the last one.
  std::reverse(ids.begin(), ids.end());
  return true;
}

bool ReadRelatedWords(CognateDict& dict, const char* word, const tagYKS_INDEXInfo& info,
                      Words& related) {
  std::vector<RecordId> ids;
  if (!ReadRecordIds(dict, info, ids)) return false;
  std::vector<tagYKS_DATAValue> values(ids.size());
  if (!YKF_GetDBDataColumn(dict.data.get(), dict.column, ids.data(), ids.size(), values.data())) {
    return false;
  }
  for (const tagYKS_DATAValue& value : values) {
    if (value.bytes == nullptr) continue;
    Words words = ZeroTerminatedWords({value.bytes, value.length});
    if (dict.database.kind == YKS_KIND_ANTONYMS) KeepOppositeSide(dict, word, words);
    std::move(words.begin(), words.end(), std::back_inserter(related));
  }
  return true;
}

// ---- Expanding ----

struct CognateList {
  std::vector<CognateWord> words;
  // Holds a word once, byte for byte, even where `words` lists it again.
  std::unordered_set<std::string> known;
};

enum class Repeats { kLeftOut, kListedAgain };

// Answers whether the word is new.
bool CognateWordAdd(CognateList& list, const std::string& word, uint16_t level = 0,
                    Repeats repeats = Repeats::kLeftOut) {
  // A word that is passed over counts as not new, so CognateDictExpand does not look it up either.
  if (word.empty() || word.size() > kLongestWord) return false;
  const bool is_new = list.known.insert(word).second;
  if (is_new || repeats == Repeats::kListedAgain) list.words.push_back({word, level});
  return is_new;
}

// Adds what the dictionary relates to a word, or to the words of a pattern.
bool CognateIndexWalk(CognateDict& dict, std::string word, int32_t mode, StepPoll& poll,
                      CognateList& list) {
  // `word` is a copy because ExpandBreadthFirst passes an element of the very list that this
  // visitor lets grow; a reference would dangle once the vector moves.
  const auto visit = [&](const char* found, const tagYKS_INDEXInfo& info) {
    Words related;
    if (!ReadRelatedWords(dict, found, info, related)) return WalkStep::kFailed;
    for (const std::string& each : related) CognateWordAdd(list, each);
    return WalkStep::kGoOn;
  };
  return WalkIndex(*dict.index, WordsLike{word.c_str(), mode}, poll, visit);
}

bool ExpandBreadthFirst(CognateDict& dict, StepPoll& poll, CognateList& list) {
  // The list is its own queue: words added by a walk are reached later, as the size is read anew
  // each round. A known word is not added twice, so a cycle from A to B and back ends.
  for (size_t i = 0; i < list.words.size(); ++i) {
    if (!CognateIndexWalk(dict, list.words[i].text, YKS_FIND_EXACT, poll, list)) return false;
  }
  return true;
}

// A word that is met again is not expanded again, so that a cycle ends.
bool CognateDictExpand(CognateDict& dict, std::vector<CognateWord> waiting, StepPoll& poll,
                       CognateList& list) {
  // The vector serves as a stack, turned round so that the first word is taken first. If A leads
  // to B and C, and both lead to D, the list becomes A 0, B 1, D 2, C 1, D 2; the second D is
  // listed but not expanded.
  std::reverse(waiting.begin(), waiting.end());
  while (!waiting.empty()) {
    const CognateWord word = std::move(waiting.back());
    waiting.pop_back();
    const Repeats repeats = word.level == 0 ? Repeats::kLeftOut : Repeats::kListedAgain;
    if (!CognateWordAdd(list, word.text, word.level, repeats)) continue;
    // Each word gets a fresh list, because a word that the whole walk already knows must still be
    // listed below this one.
    CognateList related;
    if (!CognateIndexWalk(dict, word.text, YKS_FIND_EXACT, poll, related)) return false;
    // The level stops at 65535; wrapping to 0 would make a deep word look like a top one.
    const auto deeper = static_cast<uint16_t>(std::min<int>(word.level + 1, UINT16_MAX));
    for (auto next = related.words.rbegin(); next != related.words.rend(); ++next) {
      waiting.push_back({std::move(next->text), deeper});
    }
  }
  return true;
}

bool CognateDictExpandIndex(CognateDict& dict, const std::string& pattern, StepPoll& poll,
                            CognateList& list) {
  std::vector<CognateWord> tops;
  const auto visit = [&](const char* found, const tagYKS_INDEXInfo&) {
    tops.push_back({found});
    return WalkStep::kGoOn;
  };
  return WalkIndex(*dict.index, WordsLike{pattern.c_str()}, poll, visit) &&
         CognateDictExpand(dict, std::move(tops), poll, list);
}

bool AskDatabase(CognateDict& dict, const CognateQuestion& question, Watch& watch,
                 CognateList& list) {
  if (!CognateIndexOpen(dict, question.relation)) return false;
  StepPoll poll{watch};
  const std::string pattern(question.word);
  const bool is_transitive =
      question.relation == FunctionCode::kAllBt || question.relation == FunctionCode::kAllNt;
  if (is_transitive && question.wants_levels) {
    return CognateDictExpandIndex(dict, pattern, poll, list);
  }
  if (!CognateIndexWalk(dict, pattern, YKS_FIND_PATTERN, poll, list)) return false;
  // A word without synonyms stands for itself, unescaped because it is now a word and no longer a
  // pattern. A pattern with wildcards that finds nothing leaves the list empty.
  if (question.relation == FunctionCode::kSt && list.words.empty() &&
      !WordHasWildcard(pattern, dict.charset)) {
    CognateWordAdd(list, UnescapeOperand(pattern, dict.charset));
  }
  return !is_transitive || ExpandBreadthFirst(dict, poll, list);
}

bool AskModule(const CognateDict& dict, const CognateQuestion& question, CognateList& list) {
  const std::string word = UnescapeOperand(question.word, dict.charset);
  // The word comes first whatever the module answers, and its repeat in the answer is left out.
  CognateWordAdd(list, word);
  const LanguageModule& module = dict.module;
  if (!module.dictionary) return true;
  int32_t error = 0;
  const char* answer =
      module.cognate_words(module.dictionary.get(), word.c_str(), 0, question.module_flags, &error);
  if (answer == nullptr) {
    return static_cast<ErrorCode>(error) == ErrorCode::kNoCognates || FailInModule(error);
  }
  for (const std::string& each : SplitList(answer, ";,", dict.charset)) CognateWordAdd(list, each);
  return true;
}

}  // namespace

uint32_t DictionaryKindOf(FunctionCode relation) {
  if (relation == FunctionCode::kNone) return kLanguageModuleKind;
  if (relation == FunctionCode::kSt) return YKS_KIND_SYNONYMS;
  return relation == FunctionCode::kAt ? YKS_KIND_ANTONYMS : YKS_KIND_THESAURUS;
}

std::shared_ptr<CognateDict> CognateDictOpen(std::string_view name, uint32_t kind,
                                             Charset charset) {
  auto dict = std::make_shared<CognateDict>();
  dict->kind = kind;
  dict->name = name;
  dict->charset = charset;
  const bool is_open =
      kind == kLanguageModuleKind ? OpenModule(dict->module, charset) : FindDatabase(*dict);
  return is_open ? dict : nullptr;
}

// No value means that the question failed, an empty list that it was answered with no words.
std::optional<std::vector<CognateWord>> CognateDictGetWords(CognateDict& dict,
                                                            const CognateQuestion& question,
                                                            Watch& watch) {
  CognateList list;
  const bool is_answered = dict.kind == kLanguageModuleKind
                               ? AskModule(dict, question, list)
                               : AskDatabase(dict, question, watch, list);
  if (!is_answered) return std::nullopt;
  return std::move(list.words);
}

}  // namespace kvo
