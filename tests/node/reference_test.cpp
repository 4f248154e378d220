// The engine against a reference that knows nothing of indexes: it reads each record's words and
// decides every query by brute force. Random queries over random small databases, from a fixed
// seed; KVO_REFERENCE_SEEDS=N runs N seeds instead of one, KVO_REFERENCE_SEED=S starts at S.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_server.h"

namespace {

// ---- What a record holds, by the rules of cutting text ----

struct Place {
  int segment = 0;
  int sentence = 0;
  int position = 0;
  std::string word;
};

using Places = std::vector<Place>;

bool EndsSentence(char c) { return c == '.' || c == '!' || c == '?'; }

// Segments end at a line feed, sentences at '.', '!' or '?'; units without words are not counted.
Places Cut(const std::string& text) {
  Places places;
  int segment = 0, sentence = 0, position = 0;
  bool segment_has_words = false, sentence_has_words = false;
  std::string word;
  const auto end_word = [&] {
    if (word.empty()) return;
    places.push_back({segment, sentence, position++, word});
    word.clear();
    segment_has_words = sentence_has_words = true;
  };
  const auto end_sentence = [&] {
    end_word();
    if (sentence_has_words) ++sentence;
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
      sentence = 0;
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

// A word and where it may stand.
struct Word {
  std::string text;
  Bound bound;

  std::vector<const Place*> In(const Places& places) const {
    std::vector<const Place*> found;
    for (const Place& place : places) {
      if (place.word == text && bound.Admits(place)) found.push_back(&place);
    }
    return found;
  }
  std::string Text() const { return text + bound.Text(); }
};

// How two words relate where they meet.
enum class Pair {
  kAndSentence,  // in one sentence
  kAndSegment,   // in one segment
  kPreSentence,  // the second after the first in one sentence
  kPreNear,      // the second after the first in one sentence, with `distance` words between
  kAndNear,      // either after the other, so
  kNotSentence,  // the first in a sentence without the second
  kNotSegment,
  kXorSentence,  // one without the other, or both but never in one sentence
  kXorSegment,
  kCount,
};

struct Query {
  enum class Kind { kWord, kAnd, kOr, kNot, kXor, kPair } kind = Kind::kWord;
  std::vector<std::unique_ptr<Query>> operands;  // two, for the operators
  Word first, second;                            // the word, or the two of a pair
  Pair pair = Pair::kAndSentence;
  Rel distance_rel = Rel::kLessEqual;
  int distance = 0;
  Bound unit_bound;  // a relation on the shared unit of kAndSentence and kAndSegment

  std::string Text() const;
};

std::string PairText(const Query& query) {
  const char* op = "";
  std::string modifier;
  switch (query.pair) {
    case Pair::kAndSentence:
      op = "AND";
      modifier = query.unit_bound.unit == Bound::Unit::kNone ? "/SEN" : query.unit_bound.Text();
      break;
    case Pair::kAndSegment:
      op = "AND";
      modifier = query.unit_bound.unit == Bound::Unit::kNone ? "/SEG" : query.unit_bound.Text();
      break;
    case Pair::kPreSentence:
      op = "PRE", modifier = "/SEN";
      break;
    case Pair::kPreNear:
    case Pair::kAndNear:
      op = query.pair == Pair::kPreNear ? "PRE" : "AND";
      modifier = "/" + std::to_string(query.distance);
      if (query.distance_rel == Rel::kEqual) modifier += "#";
      if (query.distance_rel == Rel::kGreaterEqual) modifier += "L";
      if (query.pair == Pair::kPreNear && query.distance_rel == Rel::kEqual &&
          query.distance == 0) {
        op = "ADJ", modifier = "";
      } else if (query.pair == Pair::kPreNear && query.distance_rel == Rel::kEqual) {
        op = "EQU", modifier = "/" + std::to_string(query.distance);
      }
      break;
    case Pair::kNotSentence:
      op = "NOT", modifier = "/SEN";
      break;
    case Pair::kNotSegment:
      op = "NOT", modifier = "/SEG";
      break;
    case Pair::kXorSentence:
      op = "XOR", modifier = "/SEN";
      break;
    case Pair::kXorSegment:
      op = "XOR", modifier = "/SEG";
      break;
    case Pair::kCount:
      break;
  }
  return "(" + query.first.Text() + " " + op + modifier + " " + query.second.Text() + ")";
}

std::string Query::Text() const {
  static constexpr const char* kOperators[] = {"", "AND", "OR", "NOT", "XOR"};
  switch (kind) {
    case Kind::kWord:
      return first.Text();
    case Kind::kPair:
      return PairText(*this);
    default:
      return "(" + operands[0]->Text() + " " + kOperators[static_cast<int>(kind)] + " " +
             operands[1]->Text() + ")";
  }
}

// ---- The reference's answers ----

bool SameSentence(const Place& a, const Place& b) {
  return a.segment == b.segment && a.sentence == b.sentence;
}

// The words between two places of one sentence, as the distance of the later to the earlier.
bool Near(const Query& query, const Place& earlier, const Place& later) {
  return SameSentence(earlier, later) && earlier.position < later.position &&
         Holds(later.position - earlier.position - 1, query.distance_rel, query.distance);
}

bool Meet(const Query& query, const Place& a, const Place& b) {
  switch (query.pair) {
    case Pair::kAndSentence:
    case Pair::kNotSentence:
    case Pair::kXorSentence:
      return SameSentence(a, b) && query.unit_bound.Admits(a);
    case Pair::kAndSegment:
    case Pair::kNotSegment:
    case Pair::kXorSegment:
      return a.segment == b.segment && query.unit_bound.Admits(a);
    case Pair::kPreSentence:
      return SameSentence(a, b) && a.position < b.position;
    case Pair::kPreNear:
      return Near(query, a, b);
    case Pair::kAndNear:
      return Near(query, a, b) || Near(query, b, a);
    case Pair::kCount:
      break;
  }
  return false;
}

bool PairMatches(const Query& query, const Places& places) {
  const auto firsts = query.first.In(places), seconds = query.second.In(places);
  bool meet = false;
  for (const Place* a : firsts) {
    for (const Place* b : seconds) meet = meet || Meet(query, *a, *b);
  }
  switch (query.pair) {
    case Pair::kNotSentence:
    case Pair::kNotSegment:
      return !firsts.empty() && !meet;
    case Pair::kXorSentence:
    case Pair::kXorSegment:
      return (!firsts.empty() || !seconds.empty()) && !meet;
    default:
      return meet;
  }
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
  switch (query.kind) {
    case Kind::kWord:
      return !query.first.In(places).empty();
    case Kind::kAnd:
      return operand(0) && operand(1);
    case Kind::kOr:
      return operand(0) || operand(1);
    case Kind::kNot:
      return operand(0) && !operand(1);
    case Kind::kXor: {
      std::vector<const Query*> chain;
      XorChain(query, chain);
      return std::count_if(chain.begin(), chain.end(),
                           [&](const Query* part) { return Matches(*part, places); }) == 1;
    }
    case Kind::kPair:
      return PairMatches(query, places);
  }
  return false;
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
constexpr const char* kWords[] = {"ka", "ke", "ki", "ko", "ku", "mo"};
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
        std::string word = kWords[random.Below(kWordCount)];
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

Word RandomWord(Random& random, bool may_be_bound) {
  Word word{kWords[random.Below(kWordCount)]};
  if (may_be_bound && random.OneIn(4)) word.bound = RandomBound(random);
  return word;
}

std::unique_ptr<Query> RandomPair(Random& random) {
  auto query = std::make_unique<Query>();
  query->kind = Query::Kind::kPair;
  query->pair = static_cast<Pair>(random.Below(static_cast<uint32_t>(Pair::kCount)));
  query->first = RandomWord(random, true);
  // Two words in one place are one word, which the forms do not compare with itself.
  do {
    query->second = RandomWord(random, true);
  } while (query->second.text == query->first.text);
  static constexpr Rel kDistances[] = {Rel::kLessEqual, Rel::kEqual, Rel::kGreaterEqual};
  query->distance_rel = kDistances[random.Below(3)];
  query->distance = static_cast<int>(random.Below(3));
  const bool asks_unit = query->pair == Pair::kAndSentence || query->pair == Pair::kAndSegment;
  if (asks_unit && random.OneIn(3)) {
    query->unit_bound = RandomBound(random);
    query->unit_bound.is_title = false;
    query->unit_bound.unit =
        query->pair == Pair::kAndSentence ? Bound::Unit::kSentence : Bound::Unit::kSegment;
  }
  return query;
}

std::unique_ptr<Query> RandomQuery(Random& random, int depth) {
  if (depth == 0 || random.OneIn(3)) {
    if (random.OneIn(3)) return RandomPair(random);
    auto query = std::make_unique<Query>();
    query->first = RandomWord(random, true);
    return query;
  }
  auto query = std::make_unique<Query>();
  query->kind = static_cast<Query::Kind>(1 + random.Below(4));
  for (int i = 0; i < 2; ++i) query->operands.push_back(RandomQuery(random, depth - 1));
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
  uint32_t records = 24;
  uint32_t queries = 150;
};

// Answers the disagreements, as many as are worth reading.
std::vector<std::string> RunRound(const Round& round) {
  Random random{round.seed * 0x9E3779B97F4A7C15u + 1};
  std::vector<Places> records;
  Json lines = Json::array();
  for (uint32_t id = 1; id <= round.records; ++id) {
    // Now and then a record has no text at all.
    const std::string text = random.OneIn(12) ? "" : RandomText(random);
    lines.push_back(text.empty() ? Json{{"n", id}} : Json{{"body", text}, {"n", id}});
    records.push_back(Cut(text));
  }
  Json catalog = {
      {"databases",
       {{{"name", "d"},
         {"default_column", "body"},
         {"columns", {{{"name", "body"}, {"type", "text"}}, {{"name", "n"}, {"type", "int32"}}}},
         {"records", lines}}}}};
  const TestServer server(catalog);
  std::vector<std::unique_ptr<Query>> queries;
  for (uint32_t i = 0; i < round.queries; ++i) queries.push_back(RandomQuery(random, 3));

  std::vector<std::string> faults;
  // The engine's ids, or the error that it reported.
  const auto answer = [&](const Query& query) {
    try {
      return IdsText(server.Ids(query.Text()));
    } catch (const std::exception& error) {
      return std::string(" error ") + error.what();
    }
  };
  // The smallest part of a query on which the two differ is the one worth reading.
  std::function<bool(const Query&, const std::set<uint32_t>&)> find_fault =
      [&](const Query& query, const std::set<uint32_t>& deleted) {
        const std::string expected = IdsText(Expected(query, records, deleted));
        const std::string got = answer(query);
        if (got == expected) return false;
        for (const auto& operand : query.operands) {
          if (find_fault(*operand, deleted)) return true;
        }
        faults.push_back("seed " + std::to_string(round.seed) +
                         (deleted.empty() ? "" : " deleted") + ": " + query.Text() +
                         "\n  expected" + expected + "\n  got     " + got);
        return true;
      };
  const auto compare = [&](const std::set<uint32_t>& deleted) {
    for (const auto& query : queries) {
      if (faults.size() < 12) find_fault(*query, deleted);
    }
  };
  compare({});
  std::set<uint32_t> deleted;
  while (deleted.size() < round.records / 4) deleted.insert(1 + random.Below(round.records));
  server.Must({{"op", "delete"}, {"database", "d"}, {"ids", deleted}});
  compare(deleted);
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
    for (const std::string& fault : RunRound({.seed = seed})) ADD_FAILURE() << fault;
  }
}

// The reference's own reading of text, on which everything above stands.
TEST(Reference, TextIsCutIntoSegmentsSentencesAndPositions) {
  const Places places = Cut("Ka ke. ki!\n\nko, ku?.. mo");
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
