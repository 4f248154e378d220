// The engine against a reference that knows nothing of indexes: it reads each record's words and
// decides every query by brute force. Random queries over random small databases, from a fixed
// seed, strictly and then under the lenient switch; KVO_REFERENCE_SEEDS=N runs N seeds instead of
// one, KVO_REFERENCE_SEED=S starts at S.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/test_server.h"

namespace {

// ---- What a record holds, by the rules of cutting text ----

struct Place {
  int segment = 0;
  int sentence = 0;
  int position = 0;
  std::string word;
  int order = 0;   // in the text
  int length = 1;  // a phrase's place covers all its words
};

using Places = std::vector<Place>;

bool EndsSentence(char c) { return c == '.' || c == '!' || c == '?'; }

// The units that an index of this position kind keeps.
struct UnitKind {
  int code;
  bool has_segments;
  bool has_sentences;
};

// The even kinds keep an attribute word beside each unit, which is 0 where the text has none.
constexpr UnitKind kUnitKinds[] = {
    {7, true, true}, {5, true, false}, {3, false, true}, {1, false, false}, {11, false, false},
    {8, true, true}, {6, true, false}, {4, false, true}, {2, false, false}, {12, false, false}};

// Segments end at a line feed, sentences at '.', '!' or '?'; units without words are not counted.
// Positions count in the smallest unit that the index keeps, and a unit that it does not keep is
// numbered 0 throughout.
Places Cut(const std::string& text, const UnitKind& kind) {
  Places places;
  int segment = 0, sentence = 0, sentence_in_text = 0, position = 0, position_in_segment = 0,
      position_in_text = 0;
  bool segment_has_words = false, sentence_has_words = false;
  std::string word;
  const auto end_word = [&] {
    if (word.empty()) return;
    Place place{0, 0, position_in_text, word, position_in_text};
    if (kind.has_segments) place.segment = segment, place.position = position_in_segment;
    if (kind.has_sentences) {
      place.sentence = kind.has_segments ? sentence : sentence_in_text;
      place.position = position;
    }
    places.push_back(place);
    ++position, ++position_in_segment, ++position_in_text;
    word.clear();
    segment_has_words = sentence_has_words = true;
  };
  const auto end_sentence = [&] {
    end_word();
    if (sentence_has_words) ++sentence, ++sentence_in_text;
    sentence_has_words = false;
    position = 0;
  };
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (EndsSentence(c)) {
      end_sentence();
    } else if (c == '\n') {
      end_sentence();
      if (segment_has_words) ++segment;
      segment_has_words = false;
      sentence = position_in_segment = 0;
    } else {
      end_word();
    }
  }
  end_word();
  return places;
}

// ---- Queries ----

enum class Rel { kEqual, kNotEqual, kLess, kLessEqual, kGreater, kGreaterEqual };
constexpr const char* kRelText[] = {"=", "!=", "<", "<=", ">", ">="};

bool Holds(int x, Rel rel, int v) {
  switch (rel) {
    case Rel::kEqual:
      return x == v;
    case Rel::kNotEqual:
      return x != v;
    case Rel::kLess:
      return x < v;
    case Rel::kLessEqual:
      return x <= v;
    case Rel::kGreater:
      return x > v;
    case Rel::kGreaterEqual:
      return x >= v;
  }
  return false;
}

// A bound on the segment or the sentence of a place.
struct Bound {
  enum class Unit { kNone, kSegment, kSentence } unit = Unit::kNone;
  Rel rel = Rel::kEqual;
  int value = 0;
  bool is_title = false;  // written TIT (segment 0) or TXT (not segment 0)

  bool Admits(const Place& place) const {
    if (unit == Unit::kNone) return true;
    return Holds(unit == Unit::kSegment ? place.segment : place.sentence, rel, value);
  }
  std::string Text() const {
    if (unit == Unit::kNone) return "";
    if (is_title) return rel == Rel::kEqual ? "/TIT" : "/TXT";
    return std::string(unit == Unit::kSegment ? "/SEG" : "/SEN") + kRelText[static_cast<int>(rel)] +
           std::to_string(value);
  }
};

// A word, where it may stand, and how often it must stand there.
struct Word {
  std::string text;
  Bound bound;
  Rel frequency_rel = Rel::kGreaterEqual;
  int frequency = 0;  // none

  // A text that ends in '%' stands for every word that begins with the rest.
  bool Names(const std::string& word) const {
    if (text.empty() || text.back() != '%') return word == text;
    return word.compare(0, text.size() - 1, text, 0, text.size() - 1) == 0;
  }

  std::vector<const Place*> In(const Places& places) const {
    std::vector<const Place*> found;
    for (const Place& place : places) {
      if (Names(place.word) && bound.Admits(place)) found.push_back(&place);
    }
    const bool is_often =
        frequency == 0 || Holds(static_cast<int>(found.size()), frequency_rel, frequency);
    return is_often ? found : std::vector<const Place*>{};
  }
  std::string Text() const {
    const std::string often =
        frequency == 0 ? ""
                       : "/FREC" + std::string(kRelText[static_cast<int>(frequency_rel)]) +
                             std::to_string(frequency);
    return text + bound.Text() + often;
  }
};

struct Query;

// An operand of a positional form: a word, or words of which any will do; or a deeper query (an
// AND or a NOT of words, or a phrase), whose places are its hits on the records that it holds.
struct Alternatives {
  std::vector<Word> words;
  std::shared_ptr<const Query> deep;

  std::vector<const Place*> In(const Places& places) const;
  std::string Text() const;
};

// How the operands of a positional form relate where they meet.
enum class Form {
  kAndSentence,  // all in one sentence
  kAndSegment,   // all in one segment
  kPreSentence,  // in one sentence, each after the one before
  kPreSegment,   // in one segment, each after the one before
  kPreNear,      // so, with `distance` words between each and the next
  kAndNear,      // two, either after the other, so
  kNotSentence,  // the first in a sentence without any of the others
  kNotSegment,
  kXorSentence,  // some of them, but no two ever in one sentence
  kXorSegment,
  kCount,
};

// What a LIKE asks to share a unit.
enum class LikeUnit { kNone, kSentence, kSegment };

struct Query {
  enum class Kind { kWord, kAnd, kOr, kNot, kXor, kForm, kPhrase, kLike } kind = Kind::kWord;
  std::vector<std::unique_ptr<Query>> operands;  // of the operators
  Word word;
  Form form = Form::kAndSentence;
  std::vector<Alternatives> parts;  // of a form
  Rel distance_rel = Rel::kLessEqual;
  int distance = 0;
  Bound unit_bound;  // a relation on the shared unit of kAndSentence and kAndSegment
  // The words of a phrase, and what stands between each and the next: ' ' nothing, '?' one word
  // (an exact gap), '%' any number of words (an open gap); or the words of a LIKE.
  std::vector<std::string> texts;
  std::string gaps;
  uint32_t like_number = 0;  // none: every word
  LikeUnit like_unit = LikeUnit::kNone;
  Bound like_span;          // on the stretch from the first word to the end of the last, if set
  bool is_include = false;  // written INCLUDE, which counts the words as LIKE does

  std::string Text() const;
};

std::string DistanceText(const Query& query, const char* op) {
  if (query.form == Form::kPreNear && query.distance_rel == Rel::kEqual) {
    return query.distance == 0 ? "ADJ" : "EQU/" + std::to_string(query.distance);
  }
  std::string text = op + ("/" + std::to_string(query.distance));
  if (query.distance_rel == Rel::kEqual) text += "#";
  if (query.distance_rel == Rel::kGreaterEqual) text += "L";
  return text;
}

std::string FormOperator(const Query& query) {
  const bool has_bound = query.unit_bound.unit != Bound::Unit::kNone;
  switch (query.form) {
    case Form::kAndSentence:
      return has_bound ? "AND" + query.unit_bound.Text() : "AND/SEN";
    case Form::kAndSegment:
      return has_bound ? "AND" + query.unit_bound.Text() : "AND/SEG";
    case Form::kPreSentence:
      return "PRE/SEN";
    case Form::kPreSegment:
      return "PRE/SEG";
    case Form::kPreNear:
      return DistanceText(query, "PRE");
    case Form::kAndNear:
      return DistanceText(query, "AND");
    case Form::kNotSentence:
      return "NOT/SEN";
    case Form::kNotSegment:
      return "NOT/SEG";
    case Form::kXorSentence:
      return "XOR/SEN";
    case Form::kXorSegment:
      return "XOR/SEG";
    case Form::kCount:
      break;
  }
  return "";
}

std::string Query::Text() const {
  static constexpr const char* kOperators[] = {"", "AND", "OR", "NOT", "XOR"};
  std::string text;
  switch (kind) {
    case Kind::kWord:
      return word.Text();
    case Kind::kPhrase:
      for (size_t i = 0; i < texts.size(); ++i) {
        text += (i == 0               ? ""
                 : gaps[i - 1] == ' ' ? " "
                                      : std::string(" ") + gaps[i - 1] + " ") +
                texts[i];
      }
      return "\"" + text + "\"";
    case Kind::kLike: {
      for (const std::string& part : texts) text += (text.empty() ? "" : " ") + part;
      if (like_number != 0) text += ", " + std::to_string(like_number);
      static constexpr const char* kUnits[] = {"", "/SEN", "/SEG"};
      const std::string span = like_span.unit == Bound::Unit::kNone
                                   ? ""
                                   : "/SPAN" +
                                         std::string(kRelText[static_cast<int>(like_span.rel)]) +
                                         std::to_string(like_span.value);
      return (is_include ? "INCLUDE(" : "LIKE(") + text + ")" +
             kUnits[static_cast<int>(like_unit)] + span;
    }
    case Kind::kForm:
      for (const Alternatives& part : parts) {
        text += (text.empty() ? "" : " " + FormOperator(*this) + " ") + part.Text();
      }
      return "(" + text + ")";
    default:
      for (const auto& operand : operands) {
        text += (text.empty() ? "" : std::string(" ") + kOperators[static_cast<int>(kind)] + " ") +
                operand->Text();
      }
      return "(" + text + ")";
  }
}

// ---- The reference's answers ----

using Found = std::vector<const Place*>;

bool SameSentence(const Place& a, const Place& b) {
  return a.segment == b.segment && a.sentence == b.sentence;
}

bool SameUnit(const Query& query, const Place& a, const Place& b) {
  const bool by_sentence = query.form == Form::kAndSentence || query.form == Form::kNotSentence ||
                           query.form == Form::kXorSentence;
  return by_sentence ? SameSentence(a, b) : a.segment == b.segment;
}

// Whether `later` follows `earlier` in one sentence, as the form asks.
bool Follows(const Query& query, const Place& earlier, const Place& later) {
  if (query.form == Form::kPreSegment) {
    return earlier.segment == later.segment && std::pair(earlier.sentence, earlier.position) <
                                                   std::pair(later.sentence, later.position);
  }
  if (!SameSentence(earlier, later) || earlier.position >= later.position) return false;
  return query.form == Form::kPreSentence ||
         Holds(later.position - earlier.position - earlier.length, query.distance_rel,
               query.distance);
}

// Whether the operands from `part` on continue a chain that stands at `at`.
bool ChainFrom(const Query& query, const std::vector<Found>& found, size_t part, const Place& at) {
  if (part == found.size()) return true;
  return std::any_of(found[part].begin(), found[part].end(), [&](const Place* next) {
    return Follows(query, at, *next) && ChainFrom(query, found, part + 1, *next);
  });
}

// Whether every operand from `part` on has a place in the unit of `at`.
bool AllIn(const Query& query, const std::vector<Found>& found, size_t part, const Place& at) {
  for (; part < found.size(); ++part) {
    const bool is_in = std::any_of(found[part].begin(), found[part].end(),
                                   [&](const Place* other) { return SameUnit(query, at, *other); });
    if (!is_in) return false;
  }
  return true;
}

// Whether the operands not yet in the row that stands at `at` can follow it, in some order.
bool RowInAnyOrderFrom(const Query& query, const std::vector<Found>& found,
                       std::vector<bool>& is_in_row, const Place& at) {
  if (std::find(is_in_row.begin(), is_in_row.end(), false) == is_in_row.end()) return true;
  for (size_t part = 0; part < found.size(); ++part) {
    if (is_in_row[part]) continue;
    is_in_row[part] = true;
    const bool goes_on =
        std::any_of(found[part].begin(), found[part].end(), [&](const Place* next) {
          return Follows(query, at, *next) && RowInAnyOrderFrom(query, found, is_in_row, *next);
        });
    is_in_row[part] = false;
    if (goes_on) return true;
  }
  return false;
}

bool MeetAny(const Query& query, const Found& a, const Found& b) {
  return std::any_of(a.begin(), a.end(), [&](const Place* x) {
    return std::any_of(b.begin(), b.end(), [&](const Place* y) { return SameUnit(query, *x, *y); });
  });
}

bool FormMatches(const Query& query, const Places& places) {
  std::vector<Found> found;
  for (const Alternatives& part : query.parts) found.push_back(part.In(places));
  const Found& firsts = found.front();
  const auto any_first = [&](const std::function<bool(const Place&)>& test) {
    return std::any_of(firsts.begin(), firsts.end(), [&](const Place* at) { return test(*at); });
  };
  switch (query.form) {
    case Form::kAndSentence:
    case Form::kAndSegment:
      return any_first([&](const Place& at) {
        return query.unit_bound.Admits(at) && AllIn(query, found, 1, at);
      });
    case Form::kPreSentence:
    case Form::kPreSegment:
    case Form::kPreNear:
      return any_first([&](const Place& at) { return ChainFrom(query, found, 1, at); });
    case Form::kAndNear:
      for (size_t part = 0; part < found.size(); ++part) {
        std::vector<bool> is_in_row(found.size(), false);
        is_in_row[part] = true;
        for (const Place* at : found[part]) {
          if (RowInAnyOrderFrom(query, found, is_in_row, *at)) return true;
        }
      }
      return false;
    case Form::kNotSentence:
    case Form::kNotSegment:
      for (size_t part = 1; part < found.size(); ++part) {
        if (MeetAny(query, firsts, found[part])) return false;
      }
      return !firsts.empty();
    case Form::kXorSentence:
    case Form::kXorSegment:
      for (size_t a = 0; a < found.size(); ++a) {
        for (size_t b = a + 1; b < found.size(); ++b) {
          if (MeetAny(query, found[a], found[b])) return false;
        }
      }
      return std::any_of(found.begin(), found.end(), [](const Found& f) { return !f.empty(); });
    case Form::kCount:
      break;
  }
  return false;
}

bool SameUnitOf(LikeUnit unit, const Place& a, const Place& b) {
  return unit == LikeUnit::kSegment ? a.segment == b.segment : SameSentence(a, b);
}

// The occurrences of a phrase, by the place of its first word. Without gaps each word stands right
// behind the one before. With gaps the words only stand in order in one unit of the index: with
// exact gaps the last starts as far from the first as in the phrase (at least that far, less the
// open gaps, with both), with open gaps only they share a sentence.
Found PhraseStarts(const Query& query, const Places& places) {
  const bool has_gaps = query.gaps.find_first_not_of(' ') != std::string::npos;
  const int exact = static_cast<int>(std::count(query.gaps.begin(), query.gaps.end(), '?'));
  const int open = static_cast<int>(std::count(query.gaps.begin(), query.gaps.end(), '%'));
  const int distance = static_cast<int>(query.texts.size()) - 1 + exact + open;
  std::function<bool(size_t, const Place&, const Place&)> goes_on =
      [&](size_t i, const Place& first, const Place& at) {
        if (i == query.texts.size()) {
          if (!has_gaps || exact == 0) return true;
          const int span = at.position - first.position;
          return open == 0 ? span == distance : span >= distance - open;
        }
        return std::any_of(places.begin(), places.end(), [&](const Place& next) {
          if (next.word != query.texts[i] || !SameSentence(at, next)) return false;
          const bool is_next =
              has_gaps ? next.position > at.position : next.position == at.position + 1;
          return is_next && goes_on(i + 1, first, next);
        });
      };
  Found starts;
  for (const Place& first : places) {
    if (first.word == query.texts.front() && goes_on(1, first, first)) starts.push_back(&first);
  }
  return starts;
}

// How many different words of a LIKE it must find: those that its number says, or all.
uint32_t LikeThreshold(const Query& query) {
  const auto words = static_cast<uint32_t>(query.texts.size());
  const uint32_t number = query.like_number;
  if (number == 0) return words;
  const uint32_t asked = number >= 20 ? (number * words + 99) / 100 : number;
  return std::clamp(asked, 1u, words);
}

// The words of a LIKE that stand in the unit of `at`, or in the record.
size_t LikeWordsWith(const Query& query, const Places& places, const Place* at) {
  return std::count_if(query.texts.begin(), query.texts.end(), [&](const std::string& text) {
    return std::any_of(places.begin(), places.end(), [&](const Place& place) {
      return place.word == text && (at == nullptr || SameUnitOf(query.like_unit, *at, place));
    });
  });
}

bool HasSpan(const Query& query) { return query.like_span.unit != Bound::Unit::kNone; }

// One word alone is found anywhere; more must share the unit asked, or a sentence with a span.
bool LikeAsksForUnit(const Query& query) {
  return (query.like_unit != LikeUnit::kNone || HasSpan(query)) && LikeThreshold(query) > 1;
}

bool IsLikeWord(const Query& query, const Place& place) {
  return std::find(query.texts.begin(), query.texts.end(), place.word) != query.texts.end();
}

// Whether the unit of `at` holds enough words of the LIKE, within the span when there is one: a
// stretch from one word to another (or to itself) that holds enough different words.
bool LikeUnitQualifies(const Query& query, const Places& places, const Place& at) {
  const size_t threshold = LikeThreshold(query);
  if (!HasSpan(query)) return LikeWordsWith(query, places, &at) >= threshold;
  const auto is_in_unit = [&](const Place& place) {
    return IsLikeWord(query, place) && SameSentence(at, place);
  };
  for (const Place& first : places) {
    if (!is_in_unit(first)) continue;
    for (const Place& last : places) {
      const bool ends = is_in_unit(last) && last.position >= first.position &&
                        (&last == &first || last.word != first.word);
      const int span = last.position + last.length - first.position;
      if (!ends || !Holds(span, query.like_span.rel, query.like_span.value)) continue;
      std::set<std::string> words;
      for (const Place& place : places) {
        if (is_in_unit(place) && place.position >= first.position &&
            place.position <= last.position) {
          words.insert(place.word);
        }
      }
      if (words.size() >= threshold) return true;
    }
  }
  return false;
}

bool LikeMatches(const Query& query, const Places& places) {
  const size_t threshold = LikeThreshold(query);
  if (!LikeAsksForUnit(query)) return LikeWordsWith(query, places, nullptr) >= threshold;
  return std::any_of(places.begin(), places.end(),
                     [&](const Place& at) { return LikeUnitQualifies(query, places, at); });
}

// A chain of XOR, brackets or not, is one XOR over all its operands: exactly one of them holds.
void XorChain(const Query& query, std::vector<const Query*>& chain) {
  for (const auto& operand : query.operands) {
    if (operand->kind == Query::Kind::kXor) {
      XorChain(*operand, chain);
    } else {
      chain.push_back(operand.get());
    }
  }
}

bool Matches(const Query& query, const Places& places) {
  using Kind = Query::Kind;
  const auto operand = [&](size_t i) { return Matches(*query.operands[i], places); };
  const auto rest_match = [&] {
    return std::any_of(query.operands.begin() + 1, query.operands.end(),
                       [&](const auto& rest) { return Matches(*rest, places); });
  };
  switch (query.kind) {
    case Kind::kWord:
      return !query.word.In(places).empty();
    case Kind::kAnd:
      return operand(0) && !std::any_of(query.operands.begin() + 1, query.operands.end(),
                                        [&](const auto& rest) { return !Matches(*rest, places); });
    case Kind::kOr:
      return operand(0) || rest_match();
    case Kind::kNot:
      return operand(0) && !rest_match();
    case Kind::kXor: {
      std::vector<const Query*> chain;
      XorChain(query, chain);
      return std::count_if(chain.begin(), chain.end(),
                           [&](const Query* part) { return Matches(*part, places); }) == 1;
    }
    case Kind::kForm:
      return FormMatches(query, places);
    case Kind::kPhrase:
      return !PhraseStarts(query, places).empty();
    case Kind::kLike:
      return LikeMatches(query, places);
  }
  return false;
}

// Copies of places that stand for more than one word; they live as long as the round.
std::deque<Place>& LongPlaces() {
  static std::deque<Place> places;
  return places;
}

std::vector<const Place*> Alternatives::In(const Places& places) const {
  std::vector<const Place*> found;
  if (deep == nullptr) {
    for (const Word& word : words) {
      for (const Place* place : word.In(places)) found.push_back(place);
    }
    return found;
  }
  if (!Matches(*deep, places)) return found;
  if (deep->kind == Query::Kind::kPhrase) {
    for (const Place* start : PhraseStarts(*deep, places)) {
      Place& place = LongPlaces().emplace_back(*start);
      place.length = static_cast<int>(deep->texts.size());
      found.push_back(&place);
    }
    return found;
  }
  // An AND shows the hits of all its words, a NOT those of its first.
  const size_t shown = deep->kind == Query::Kind::kNot ? 1 : deep->operands.size();
  for (size_t i = 0; i < shown; ++i) {
    for (const Place* place : deep->operands[i]->word.In(places)) found.push_back(place);
  }
  return found;
}

std::string Alternatives::Text() const {
  if (deep != nullptr) return deep->Text();
  std::string text = words.front().Text();
  for (size_t i = 1; i < words.size(); ++i) text += " OR " + words[i].Text();
  return words.size() > 1 ? "(" + text + ")" : text;
}

// ---- The reference's hits ----

// The places that a record's hits cover, as segment, sentence and position.
using Covered = std::set<std::tuple<int, int, int>>;

void Cover(Covered& covered, const Place& place, int length) {
  for (int i = 0; i < length; ++i)
    covered.emplace(place.segment, place.sentence, place.position + i);
}

void Cover(Covered& covered, const Place& place) { Cover(covered, place, place.length); }

void CoverAll(Covered& covered, const Found& found) {
  for (const Place* place : found) Cover(covered, *place);
}

// Whether the index keeps the unit in which the operands of PRE/SEN or PRE/SEG must stand. Where it
// does not, they stand in order over the whole text.
bool KeepsUnitOf(const Query& query, const UnitKind& kind) {
  return query.form == Form::kPreSentence ? kind.has_sentences || kind.has_segments
                                          : kind.has_segments;
}

// The hits of PRE/SEN and PRE/SEG: in each unit where the operands stand in order, all of theirs.
// Over the whole text, those of each operand from the first that follows the first of the one
// before.
void CoverInOrder(Covered& covered, const Query& query, const UnitKind& kind,
                  std::vector<Found> found) {
  if (KeepsUnitOf(query, kind)) {
    for (const Place* at : found.front()) {
      if (!ChainFrom(query, found, 1, *at)) continue;
      for (const Found& part : found) {
        for (const Place* place : part) {
          const bool is_in_unit = query.form == Form::kPreSentence ? SameSentence(*at, *place)
                                                                   : at->segment == place->segment;
          if (is_in_unit) Cover(covered, *place);
        }
      }
    }
    return;
  }
  const Place* previous = nullptr;
  for (Found& part : found) {
    std::sort(part.begin(), part.end(),
              [](const Place* a, const Place* b) { return a->order < b->order; });
    const auto first = std::find_if(part.begin(), part.end(), [&](const Place* place) {
      return previous == nullptr || Follows(query, *previous, *place);
    });
    if (first == part.end()) return;
    previous = *first;
    CoverAll(covered, Found(first, part.end()));
  }
}

// The hits of PRE with a distance: those of every row, one place of each operand in order, each
// at the distance from the one before.
void CoverRows(Covered& covered, const Query& query, std::vector<Found> found) {
  for (size_t k = 1; k < found.size(); ++k) {
    std::erase_if(found[k], [&](const Place* place) {
      return std::none_of(found[k - 1].begin(), found[k - 1].end(),
                          [&](const Place* earlier) { return Follows(query, *earlier, *place); });
    });
  }
  for (size_t k = found.size() - 1; k > 0; --k) {
    std::erase_if(found[k - 1], [&](const Place* place) {
      return std::none_of(found[k].begin(), found[k].end(),
                          [&](const Place* later) { return Follows(query, *place, *later); });
    });
  }
  for (const Found& part : found) CoverAll(covered, part);
}

// The hits of AND with an upper distance: places of different operands at the distance, in
// either order, link up; every group of linked places that holds all operands is shown.
void CoverLinked(Covered& covered, const Query& query, const std::vector<Found>& found) {
  std::vector<std::pair<const Place*, size_t>> all;
  for (size_t part = 0; part < found.size(); ++part) {
    for (const Place* place : found[part]) all.emplace_back(place, part);
  }
  std::vector<size_t> group(all.size());
  for (size_t i = 0; i < all.size(); ++i) group[i] = i;
  const std::function<size_t(size_t)> root = [&](size_t i) {
    return group[i] == i ? i : group[i] = root(group[i]);
  };
  for (size_t i = 0; i < all.size(); ++i) {
    for (size_t j = 0; j < all.size(); ++j) {
      if (all[i].second != all[j].second && Follows(query, *all[i].first, *all[j].first)) {
        group[root(i)] = root(j);
      }
    }
  }
  for (size_t i = 0; i < all.size(); ++i) {
    std::set<size_t> parts;
    for (size_t j = 0; j < all.size(); ++j) {
      if (root(j) == root(i)) parts.insert(all[j].second);
    }
    if (parts.size() == found.size()) Cover(covered, *all[i].first);
  }
}

// The hits of a phrase with gaps. With open gaps only, those of PRE/SEN over its words. With an
// exact gap, a row from each place of the first word: each next word at its first place behind
// the one before in the sentence, the last at its first place that gives the row its span.
void CoverPhraseRows(Covered& covered, const Query& query, const Places& places,
                     const UnitKind& kind) {
  const int exact = static_cast<int>(std::count(query.gaps.begin(), query.gaps.end(), '?'));
  const int open = static_cast<int>(std::count(query.gaps.begin(), query.gaps.end(), '%'));
  const int distance = static_cast<int>(query.texts.size()) - 1 + exact + open;
  if (exact == 0) {
    Query in_order;
    in_order.kind = Query::Kind::kForm;
    in_order.form = Form::kPreSentence;
    std::vector<Found> found;
    for (const std::string& text : query.texts) found.push_back(Word{text}.In(places));
    CoverInOrder(covered, in_order, kind, found);
    return;
  }
  const auto is_behind = [&](const Place& next, const Place& at, size_t i) {
    return next.word == query.texts[i] && SameSentence(at, next) && next.position > at.position;
  };
  for (const Place& first : places) {
    if (first.word != query.texts.front()) continue;
    Found row{&first};
    for (size_t i = 1; i < query.texts.size() && row.size() == i; ++i) {
      for (const Place& next : places) {
        if (!is_behind(next, *row.back(), i)) continue;
        const int span = next.position - first.position;
        const bool is_last = i + 1 == query.texts.size();
        if (!is_last || (open == 0 ? span == distance : span >= distance - open)) {
          row.push_back(&next);
          break;
        }
        if (open == 0 && span > distance) break;
      }
    }
    if (row.size() == query.texts.size()) CoverAll(covered, row);
  }
}

// What a record's hits must cover, where that is settled: the words where they stand, all that
// the operands which hold the record have, only the first operand's under a NOT, under a form
// that asks for a shared unit the words in the units that they share, under PRE/SEN and PRE/SEG
// those of CoverInOrder, and the rows and links of distances and gaps. Under AND at a distance
// without an upper limit nearly every pair of places links up, and nothing is settled.
std::optional<Covered> HitsOf(const Query& query, const Places& places, const UnitKind& kind) {
  using Kind = Query::Kind;
  Covered covered;
  const auto join = [&](const Query& operand) {
    if (!Matches(operand, places)) return true;
    const std::optional<Covered> more = HitsOf(operand, places, kind);
    if (more) covered.insert(more->begin(), more->end());
    return more.has_value();
  };
  switch (query.kind) {
    case Kind::kWord:
      CoverAll(covered, query.word.In(places));
      return covered;
    case Kind::kAnd:
    case Kind::kOr:
    case Kind::kXor:
      for (const auto& operand : query.operands) {
        if (!join(*operand)) return std::nullopt;
      }
      return covered;
    case Kind::kNot:
      if (!join(*query.operands.front())) return std::nullopt;
      return covered;
    case Kind::kPhrase:
      if (query.gaps.find_first_not_of(' ') != std::string::npos) {
        CoverPhraseRows(covered, query, places, kind);
        return covered;
      }
      for (const Place* start : PhraseStarts(query, places)) {
        Cover(covered, *start, static_cast<int>(query.texts.size()));
      }
      return covered;
    case Kind::kLike:
      for (const Place& place : places) {
        if (IsLikeWord(query, place) &&
            (!LikeAsksForUnit(query) || LikeUnitQualifies(query, places, place))) {
          Cover(covered, place);
        }
      }
      return covered;
    case Kind::kForm:
      break;
  }
  std::vector<Found> found;
  for (const Alternatives& part : query.parts) found.push_back(part.In(places));
  switch (query.form) {
    case Form::kAndSentence:
    case Form::kAndSegment:
      for (const Found& part : found) {
        for (const Place* at : part) {
          if (query.unit_bound.Admits(*at) && AllIn(query, found, 0, *at)) Cover(covered, *at);
        }
      }
      return covered;
    case Form::kNotSentence:
    case Form::kNotSegment:
      CoverAll(covered, found.front());
      return covered;
    case Form::kXorSentence:
    case Form::kXorSegment:
      for (const Found& part : found) CoverAll(covered, part);
      return covered;
    case Form::kPreSentence:
    case Form::kPreSegment:
      CoverInOrder(covered, query, kind, found);
      return covered;
    case Form::kPreNear:
      CoverRows(covered, query, found);
      return covered;
    case Form::kAndNear:
      if (query.distance_rel == Rel::kGreaterEqual) return std::nullopt;
      CoverLinked(covered, query, found);
      return covered;
    default:
      return std::nullopt;
  }
}

// Whether a bound asks of a unit that the index does not keep what unit 0 fails. The index cannot
// serve that, and the search fails.
bool Unservable(const Bound& bound, const UnitKind& kind) {
  const bool is_kept = bound.unit == Bound::Unit::kSegment ? kind.has_segments : kind.has_sentences;
  return bound.unit != Bound::Unit::kNone && !is_kept && !bound.Admits(Place{});
}

// Under the lenient switch such a bound is dropped, and the search goes on without it.
void DropUnservable(Query& query, const UnitKind& kind) {
  const auto drop = [&](Bound& bound) {
    if (Unservable(bound, kind)) bound = {};
  };
  drop(query.word.bound);
  drop(query.unit_bound);
  for (Alternatives& part : query.parts) {
    for (Word& word : part.words) drop(word.bound);
  }
  for (const auto& operand : query.operands) DropUnservable(*operand, kind);
}

// Whether the search must fail so, or may. A NOT whose first operand has no record at all is
// settled without a look at the others.
struct Failure {
  bool must = false;
  bool may = false;

  void Join(Failure other) { must = must || other.must, may = may || other.may; }
};

Failure FailureOf(const Query& query, const UnitKind& kind, const std::vector<Places>& records) {
  const auto holds_nowhere = [&](const Query& first) {
    return std::none_of(records.begin(), records.end(),
                        [&](const Places& places) { return Matches(first, places); });
  };
  Failure failure;
  failure.must = Unservable(query.word.bound, kind) || Unservable(query.unit_bound, kind);
  for (size_t i = 0; i < query.parts.size(); ++i) {
    for (const Word& word : query.parts[i].words) {
      if (!Unservable(word.bound, kind)) continue;
      const bool may_be_passed =
          i > 0 && (query.form == Form::kNotSentence || query.form == Form::kNotSegment) &&
          std::none_of(records.begin(), records.end(),
                       [&](const Places& places) { return !query.parts[0].In(places).empty(); });
      (may_be_passed ? failure.may : failure.must) = true;
    }
  }
  for (size_t i = 0; i < query.operands.size(); ++i) {
    Failure part = FailureOf(*query.operands[i], kind, records);
    if (i > 0 && query.kind == Query::Kind::kNot && !failure.must &&
        holds_nowhere(*query.operands[0])) {
      part.may = part.may || part.must, part.must = false;
    }
    failure.Join(part);
  }
  return failure;
}

// ---- Random databases and queries ----

struct Random {
  uint64_t state;

  uint32_t Below(uint32_t n) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(state >> 33) % n;
  }
  bool OneIn(uint32_t n) { return Below(n) == 0; }
};

// Few words, so that they meet often. None of them is a keyword of the query language.
constexpr const char* kWords[] = {"ka", "ke", "ki", "ko", "ku", "mo", "nu", "ra"};
constexpr uint32_t kWordCount = std::size(kWords);

std::string RandomText(Random& random) {
  std::string text;
  const uint32_t segments = 1 + random.Below(3);
  for (uint32_t segment = 0; segment < segments; ++segment) {
    if (segment > 0) text += random.OneIn(6) ? "\n\n" : "\n";
    const uint32_t sentences = 1 + random.Below(3);
    for (uint32_t sentence = 0; sentence < sentences; ++sentence) {
      const uint32_t words = 1 + random.Below(5);
      for (uint32_t i = 0; i < words; ++i) {
        // The first words are the most frequent.
        std::string word = kWords[std::min(random.Below(kWordCount), random.Below(kWordCount))];
        if (random.OneIn(8)) word[0] = static_cast<char>(std::toupper(word[0]));
        text += (i > 0 ? (random.OneIn(6) ? ", " : " ") : "") + word;
      }
      static constexpr const char* kEnds[] = {". ", "! ", "? ", ".. "};
      if (sentence + 1 < sentences || random.OneIn(2)) text += kEnds[random.Below(4)];
    }
  }
  return text;
}

Bound RandomBound(Random& random) {
  Bound bound;
  switch (random.Below(4)) {
    case 0:
      bound = {Bound::Unit::kSegment, Rel::kEqual, 0, true};
      break;
    case 1:
      bound = {Bound::Unit::kSegment, Rel::kGreater, 0, true};
      break;
    default:
      bound.unit = random.OneIn(2) ? Bound::Unit::kSegment : Bound::Unit::kSentence;
      bound.rel = static_cast<Rel>(random.Below(6));
      bound.value = static_cast<int>(random.Below(3));
  }
  return bound;
}

Word RandomWord(Random& random) {
  Word word{kWords[random.Below(kWordCount)]};
  if (random.OneIn(4)) word.bound = RandomBound(random);
  if (random.OneIn(6)) {
    word.frequency_rel = static_cast<Rel>(random.Below(6));
    word.frequency = 1 + static_cast<int>(random.Below(3));
  }
  return word;
}

// The operands of a form are different words, since one word in one place does not meet itself.
// Now and then the last is all the words that begin with a letter, which may be most of them.
Alternatives RandomPart(Random& random, std::set<std::string>& taken, bool is_last) {
  Alternatives part;
  if (is_last && random.OneIn(4)) {
    Word word = RandomWord(random);
    word.text = word.text.substr(0, 1) + "%";
    word.frequency = 0;
    const auto is_named = [&](const std::string& other) { return word.Names(other); };
    if (std::none_of(taken.begin(), taken.end(), is_named)) {
      for (const char* other : kWords) {
        if (word.Names(other)) taken.insert(other);
      }
      part.words.push_back(word);
      return part;
    }
  }
  const uint32_t words = random.OneIn(4) ? 2 : 1;
  while (part.words.size() < words) {
    Word word = RandomWord(random);
    if (taken.insert(word.text).second) part.words.push_back(word);
  }
  return part;
}

std::string RandomUntakenWord(Random& random, std::set<std::string>& taken) {
  while (true) {
    std::string text = kWords[random.Below(kWordCount)];
    if (taken.insert(text).second) return text;
  }
}

// An AND or a NOT of two words, or a phrase of two, as one operand of a form.
Alternatives RandomDeepPart(Random& random, std::set<std::string>& taken) {
  auto deep = std::make_shared<Query>();
  switch (random.Below(3)) {
    case 0:
    case 1:
      deep->kind = random.OneIn(2) ? Query::Kind::kAnd : Query::Kind::kNot;
      for (int i = 0; i < 2; ++i) {
        deep->operands.push_back(std::make_unique<Query>());
        deep->operands.back()->word.text = RandomUntakenWord(random, taken);
      }
      break;
    default:
      deep->kind = Query::Kind::kPhrase;
      for (int i = 0; i < 2; ++i) deep->texts.push_back(RandomUntakenWord(random, taken));
      deep->gaps = " ";
  }
  return {.words = {}, .deep = std::move(deep)};
}

std::unique_ptr<Query> RandomForm(Random& random) {
  auto query = std::make_unique<Query>();
  query->kind = Query::Kind::kForm;
  query->form = static_cast<Form>(random.Below(static_cast<uint32_t>(Form::kCount)));
  const size_t parts = random.OneIn(3) ? 3 : 2;
  const bool asks_unit = query->form == Form::kAndSentence || query->form == Form::kAndSegment;
  // A bound on the shared unit would be handed down to a deeper operand, and change what it means.
  const bool has_unit_bound = asks_unit && random.OneIn(3);
  std::set<std::string> taken;
  while (query->parts.size() < parts) {
    const bool is_last = query->parts.size() + 1 == parts;
    query->parts.push_back(!has_unit_bound && random.OneIn(4) ? RandomDeepPart(random, taken)
                                                              : RandomPart(random, taken, is_last));
  }
  static constexpr Rel kDistances[] = {Rel::kLessEqual, Rel::kEqual, Rel::kGreaterEqual};
  query->distance_rel = kDistances[random.Below(3)];
  query->distance = static_cast<int>(random.Below(3));
  if (has_unit_bound) {
    query->unit_bound = RandomBound(random);
    query->unit_bound.is_title = false;
    query->unit_bound.unit =
        query->form == Form::kAndSentence ? Bound::Unit::kSentence : Bound::Unit::kSegment;
  }
  return query;
}

// Words with gaps between them are different, since one hit may not stand for two of them.
std::unique_ptr<Query> RandomPhrase(Random& random) {
  auto query = std::make_unique<Query>();
  query->kind = Query::Kind::kPhrase;
  const bool has_gaps = random.OneIn(2);
  const uint32_t words = 2 + random.Below(2);
  std::set<std::string> taken;
  while (query->texts.size() < words) {
    std::string text = kWords[random.Below(kWordCount / 2)];
    if (!has_gaps || taken.insert(text).second) query->texts.push_back(text);
  }
  static constexpr char kGaps[] = {' ', '?', '%'};
  for (uint32_t i = 1; i < words; ++i) query->gaps += has_gaps ? kGaps[random.Below(3)] : ' ';
  return query;
}

std::unique_ptr<Query> RandomLike(Random& random) {
  auto query = std::make_unique<Query>();
  query->kind = Query::Kind::kLike;
  const uint32_t words = 2 + random.Below(3);
  std::set<std::string> taken;
  while (query->texts.size() < words) {
    std::string text = kWords[random.Below(kWordCount)];
    if (taken.insert(text).second) query->texts.push_back(text);
  }
  // A 1 would be read as TRUE, which is no number.
  // INCLUDE without a number is a phrase.
  static constexpr uint32_t kNumbers[] = {0, 2, 3, 50, 60, 100};
  query->is_include = random.OneIn(3);
  query->like_number = kNumbers[query->is_include ? 1 + random.Below(std::size(kNumbers) - 1)
                                                  : random.Below(std::size(kNumbers))];
  query->like_unit = static_cast<LikeUnit>(random.Below(3));
  if (random.OneIn(3)) {
    // A span asks for a sentence, whatever unit was asked besides.
    query->like_span = {Bound::Unit::kSentence, static_cast<Rel>(random.Below(6)),
                        1 + static_cast<int>(random.Below(5))};
  }
  return query;
}

std::unique_ptr<Query> RandomQuery(Random& random, int depth) {
  if (depth == 0 || random.OneIn(3)) {
    if (random.OneIn(3)) return RandomForm(random);
    if (random.OneIn(5)) return RandomPhrase(random);
    if (random.OneIn(5)) return RandomLike(random);
    auto query = std::make_unique<Query>();
    query->word = RandomWord(random);
    return query;
  }
  auto query = std::make_unique<Query>();
  query->kind = static_cast<Query::Kind>(1 + random.Below(4));
  // Chains of XOR mean what they mean; chains of the others are one more level.
  const size_t operands = query->kind != Query::Kind::kXor && random.OneIn(4) ? 3 : 2;
  while (query->operands.size() < operands) {
    query->operands.push_back(RandomQuery(random, depth - 1));
  }
  return query;
}

// ---- The comparison ----

IdList Expected(const Query& query, const std::vector<Places>& records,
                const std::set<uint32_t>& deleted) {
  IdList ids;
  for (uint32_t id = 1; id <= records.size(); ++id) {
    if (!deleted.contains(id) && Matches(query, records[id - 1])) ids.push_back(id);
  }
  return ids;
}

std::string IdsText(const IdList& ids) {
  std::ostringstream text;
  for (const uint32_t id : ids) text << ' ' << id;
  return text.str();
}

struct Round {
  uint64_t seed;
  UnitKind kind;
  uint32_t records = 24;
  uint32_t queries = 150;
};

// Answers the disagreements, as many as are worth reading.
std::vector<std::string> RunRound(const Round& round) {
  LongPlaces().clear();
  Random random{round.seed * 0x9E3779B97F4A7C15u + 1};
  std::vector<Places> records;
  Json lines = Json::array();
  for (uint32_t id = 1; id <= round.records; ++id) {
    // Now and then a record has no text at all.
    const std::string text = random.OneIn(12) ? "" : RandomText(random);
    lines.push_back(text.empty() ? Json{{"n", id}} : Json{{"body", text}, {"n", id}});
    records.push_back(Cut(text, round.kind));
  }
  Json catalog = {{"databases",
                   {{{"name", "d"},
                     {"default_column", "body"},
                     {"columns",
                      {{{"name", "body"}, {"type", "text"}, {"positions", round.kind.code}},
                       {{"name", "n"}, {"type", "int32"}}}},
                     {"records", lines}}}}};
  const TestServer server(catalog);
  std::vector<std::unique_ptr<Query>> queries;
  for (uint32_t i = 0; i < round.queries; ++i) queries.push_back(RandomQuery(random, 3));

  std::vector<std::string> faults;
  // The engine's ids, or the error that it reported.
  const auto answer = [&](const Query& query) {
    const Json report = server.Search(query.Text());
    if (const int code = ErrorOf(report); code != 0) return " error " + std::to_string(code);
    IdList ids = server.FetchIds(report);
    std::sort(ids.begin(), ids.end());
    return IdsText(ids);
  };
  // The smallest part of a query on which the two differ is the one worth reading.
  std::function<bool(const Query&, const std::set<uint32_t>&)> find_fault =
      [&](const Query& query, const std::set<uint32_t>& deleted) {
        constexpr int kUnservedRestriction = 18028;
        const std::string error = " error " + std::to_string(kUnservedRestriction);
        const Failure failure = FailureOf(query, round.kind, records);
        const std::string expected =
            failure.must ? error : IdsText(Expected(query, records, deleted));
        const std::string got = answer(query);
        if (got == expected || (failure.may && got == error)) return false;
        for (const auto& operand : query.operands) {
          if (find_fault(*operand, deleted)) return true;
        }
        faults.push_back("seed " + std::to_string(round.seed) + " kind " +
                         std::to_string(round.kind.code) + (deleted.empty() ? "" : " deleted") +
                         ": " + query.Text() + "\n  expected" + expected + "\n  got     " + got);
        return true;
      };
  // Where the ids agree, the hits of each record must cover what the reference says.
  const auto find_hit_fault = [&](const Query& query) {
    const Json report = server.Search(query.Text());
    if (ErrorOf(report) != 0) return;
    for (const Json& record : server.Fetch(report, {{"trace", 1}, {"columns", "body"}})) {
      const uint32_t id = record.at("id");
      const std::optional<Covered> expected = HitsOf(query, records[id - 1], round.kind);
      if (!expected) continue;
      Covered got;
      for (const Json& point : record.at("columns").at(0).at("points")) {
        // A point of this unit holds a position of 32 bits in the next two words; two of them
        // begin the trailer.
        constexpr int kWide = 0xFFFF;
        if (point[0] == kWide && point[1] == kWide) continue;
        const bool is_wide = point[0] == kWide;
        const int segment = is_wide ? 0 : point[0].get<int>();
        const int sentence = is_wide ? 0 : point[1].get<int>();
        const int position =
            is_wide ? point[1].get<int>() << 16 | point[2].get<int>() : point[2].get<int>();
        for (int i = 0; i < point[3].get<int>(); ++i) got.emplace(segment, sentence, position + i);
      }
      if (got == *expected) continue;
      const auto text = [](const Covered& covered) {
        std::string listed;
        for (const auto& [segment, sentence, position] : covered) {
          listed += " " + std::to_string(segment) + "/" + std::to_string(sentence) + "/" +
                    std::to_string(position);
        }
        return listed;
      };
      faults.push_back("seed " + std::to_string(round.seed) + " kind " +
                       std::to_string(round.kind.code) + ": hits of record " + std::to_string(id) +
                       " for " + query.Text() + "\n  expected" + text(*expected) + "\n  got     " +
                       text(got));
      return;
    }
  };
  const auto compare = [&](const std::set<uint32_t>& deleted) {
    for (const auto& query : queries) {
      if (faults.size() < 12 && !find_fault(*query, deleted) && deleted.empty()) {
        find_hit_fault(*query);
      }
    }
  };
  compare({});
  std::set<uint32_t> deleted;
  while (deleted.size() < round.records / 4) deleted.insert(1 + random.Below(round.records));
  server.Must({{"op", "delete"}, {"database", "d"}, {"ids", deleted}});
  compare(deleted);
  // The queries are of no further use as they were.
  for (const auto& query : queries) {
    if (faults.size() >= 12) break;
    const std::string text = query->Text();
    DropUnservable(*query, round.kind);
    const Json report = server.Search(text, {{"switches", {"lenient"}}});
    std::string got = " error " + std::to_string(ErrorOf(report));
    if (ErrorOf(report) == 0) {
      IdList ids = server.FetchIds(report);
      std::sort(ids.begin(), ids.end());
      got = IdsText(ids);
    }
    const std::string expected = IdsText(Expected(*query, records, deleted));
    if (got == expected) continue;
    faults.push_back("seed " + std::to_string(round.seed) + " kind " +
                     std::to_string(round.kind.code) + " deleted, lenient: " + text +
                     "\n  expected" + expected + "\n  got     " + got);
  }
  return faults;
}

uint64_t EnvironmentNumber(const char* name, uint64_t otherwise) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : otherwise;
}

TEST(Reference, EveryQueryFindsTheRecordsWhoseWordsItDescribes) {
  const uint64_t first = EnvironmentNumber("KVO_REFERENCE_SEED", 1);
  const uint64_t seeds = EnvironmentNumber("KVO_REFERENCE_SEEDS", 1);
  for (uint64_t seed = first; seed < first + seeds; ++seed) {
    for (const UnitKind& kind : kUnitKinds) {
      for (const std::string& fault : RunRound({.seed = seed, .kind = kind})) {
        ADD_FAILURE() << fault;
      }
    }
  }
}

// The reference's own reading of text, on which everything above stands.
TEST(Reference, TextIsCutIntoSegmentsSentencesAndPositions) {
  const Places places = Cut("Ka ke. ki!\n\nko, ku?.. mo", kUnitKinds[0]);
  const std::vector<std::tuple<int, int, int, std::string>> expected = {
      {0, 0, 0, "ka"}, {0, 0, 1, "ke"}, {0, 1, 0, "ki"},
      {1, 0, 0, "ko"}, {1, 0, 1, "ku"}, {1, 1, 0, "mo"}};
  ASSERT_EQ(places.size(), expected.size());
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(std::tie(places[i].segment, places[i].sentence, places[i].position, places[i].word),
              expected[i]);
  }
}

}  // namespace
