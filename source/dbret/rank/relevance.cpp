#include "rank/relevance.h"

#include <algorithm>
#include <array>
#include <cfloat>

#include "rank/logarithm.h"

namespace kvo {
namespace {

constexpr double kWeakFactor = 0.25;  // for single characters, and for columns that are no text
constexpr double kColumnRankStep = 4;
constexpr double kLargestFactor = 1e30;
constexpr uint32_t kAllRows = 0;
constexpr uint32_t kScatteredSpan = 50;
constexpr uint32_t kCoveredTogether = 101;  // as a record's completeness

// A value that holds below a bound.
struct Step {
  uint32_t below;
  uint32_t value;
};

template <size_t kCount>
uint32_t ValueAt(const std::array<Step, kCount>& steps, uint32_t place, uint32_t beyond) {
  const auto holds = [&](const Step& step) { return place < step.below; };
  const auto step = std::find_if(steps.begin(), steps.end(), holds);
  return step != steps.end() ? step->value : beyond;
}

// Adds up the points of the hits of a row, until a hit earns none.
template <typename PointsOf>
uint32_t SumPoints(std::span<const NodeHit> hits, uint32_t row, PointsOf points_of) {
  uint32_t sum = 0;
  for (const NodeHit& hit : hits) {
    if (row != kAllRows && hit.row != row) continue;
    const uint32_t points = points_of(hit);
    if (points == 0) break;
    sum += points;
  }
  return sum;
}

constexpr uint32_t kLaterTitlePoints = 3;

// From 1 to 1.5, by how early in the title the hits stand.
double RelevancePosFactor(std::span<const NodeHit> hits, uint32_t row) {
  static constexpr std::array<Step, 4> kByPosition = {{{9, 4}, {17, 3}, {33, 2}, {65, 1}}};
  constexpr uint32_t kMostPoints = 4;
  constexpr double kPerPoint = 0.125;
  const uint32_t points = SumPoints(hits, row, [](const NodeHit& hit) -> uint32_t {
    if (hit.segment != 0) return 0;
    if (hit.sentence != 0) return kLaterTitlePoints;
    return ValueAt(kByPosition, static_cast<uint32_t>(hit.position), 0);
  });
  return 1 + kPerPoint * std::min(points, kMostPoints);
}

// What hits in the title and in the first paragraph add to a word's count.
double RelevanceHitFactor(std::span<const NodeHit> hits) {
  static constexpr std::array<Step, 11> kByPosition = {{{5, 15},
                                                        {9, 10},
                                                        {17, 9},
                                                        {25, 8},
                                                        {33, 7},
                                                        {41, 6},
                                                        {49, 5},
                                                        {57, 4},
                                                        {65, 3},
                                                        {73, 2},
                                                        {81, 1}}};
  constexpr double kPerPoint = 0.1F;
  return kPerPoint * SumPoints(hits, kAllRows, [](const NodeHit& hit) -> uint32_t {
           if (hit.segment > 1) return 0;
           if (hit.segment == 1) return hit.sentence == 0 ? 2 : 1;
           if (hit.sentence != 0) return kLaterTitlePoints;
           return ValueAt(kByPosition, static_cast<uint32_t>(hit.position), 0);
         });
}

// What a term, or the words of a phrase that are on the record, come to together.
struct WordSum {
  double weight = 0;
  double factor = 0;
  uint32_t words = 0;
};

WordSum SumOverWords(const Ranker& ranker, const NodeTableRow& row) {
  if (row.kind == NodeTableRow::Kind::kTerm) return {row.weight, row.factor, 1};
  WordSum sum;
  for (const uint32_t number : row.linked_rows) {
    const NodeTableRow& word = ranker.root.rows[number];
    if (word.hits.record != ranker.record) continue;
    sum = {sum.weight + word.weight, sum.factor + word.factor, sum.words + 1};
  }
  return sum.words != 0 ? sum : WordSum{row.weight, row.weight, 1};
}

// The weights of the words that match. A phrase or an operator multiplies its words' by its own.
double RelevanceTermSum(const Ranker& ranker, uint32_t& hit_total) {
  double sum = 0;
  for (const ColumnMatch* column : ranker.matched) {
    for (const MatchedWord& word : column->words) {
      hit_total += word.count;
      double weight = RowWeight(ranker, *word.row);
      if (word.group != nullptr) {
        weight *= std::max(1.0F, RowOf(ranker, *word.group).weight);
      } else if (word.row->kind == NodeTableRow::Kind::kPhrase) {
        weight = SumOverWords(ranker, *word.row).weight * std::max(1.0, weight);
      }
      sum += weight;
    }
  }
  return sum;
}

double TermSumThenHits(const Ranker& ranker) {
  constexpr uint32_t kHalfBits = 16;
  constexpr uint32_t kHalfMax = UINT16_MAX;
  uint32_t hit_total = 0;
  const double sum = RelevanceTermSum(ranker, hit_total);
  return (static_cast<uint32_t>(std::min<double>(sum, kHalfMax)) << kHalfBits) +
         std::min(hit_total, kHalfMax);
}

// Here a positional operator counts as one word, with its own weight.
double HitWeightedSum(const Ranker& ranker) {
  double sum = 0;
  for (const ColumnMatch* column : ranker.matched) {
    const double bonus = RelevanceHitFactor(column->hits);
    const QueryNode* last_group = nullptr;
    for (const MatchedWord& word : column->words) {
      if (word.group == nullptr) {
        sum += (std::max(word.count, 1U) + bonus) * RowWeight(ranker, *word.row);
      } else if (word.group != last_group) {
        const double hits = static_cast<double>(word.group->eval.hits->hits.size());
        sum += (hits + bonus) * RowOf(ranker, *word.group).weight;
      }
      last_group = word.group;
    }
  }
  return sum;
}

bool CountsHits(const Ranker& ranker) {
  return (ranker.options.switches & YKS_SWITCH_HIT_WEIGHTING) != 0;
}

// Single units say less, and by their hits alone, digits too.
double ClassFactor(bool counts_hits, WordClass word_class) {
  const bool is_weak =
      counts_hits ? word_class < WordClass::kDigit : word_class == WordClass::kCharacter;
  return is_weak ? kWeakFactor : 1;
}

double FrequencyFactor(const Ranker& ranker, const MatchedWord& word) {
  const WordClass word_class = word.group != nullptr ? WordClass::kCharacter : word.row->word_class;
  const bool counts_hits = CountsHits(ranker);
  return CountValue(counts_hits, word.count) * ClassFactor(counts_hits, word_class);
}

double PositionFactor(const Ranker& ranker, const ColumnMatch& column, const MatchedWord& word) {
  const uint32_t power = ranker.options.position_power;
  if (power == 0 && ranker.options.ranking_mode != YKS_RANK_STRICT) return 1;
  const bool has_own_hits = word.group != nullptr && word.row->kind == NodeTableRow::Kind::kTerm;
  double factor = RelevancePosFactor(column.hits, has_own_hits ? word.row_number : kAllRows);
  for (uint32_t i = 0; i < power && factor > 1 && factor < kLargestFactor; ++i) factor *= factor;
  return factor;
}

// A term of the query weighs its own weight; a word of a phrase or of a positional operator
// weighs its weight with its rarity.
void RelevanceTermScore(const Ranker& ranker, const MatchedWord& word, ColumnMatch& column) {
  const float weight = RowWeight(ranker, *word.row);
  if (weight <= 0) return;
  const WordSum sum = SumOverWords(ranker, *word.row);
  const bool is_plain_term = word.group == nullptr && word.row->kind == NodeTableRow::Kind::kTerm;
  ++column.matched_terms;
  column.matched_words += sum.words;
  column.score += FrequencyFactor(ranker, word) * PositionFactor(ranker, column, word) *
                  (is_plain_term ? weight : sum.factor);
}

// What the column's score is divided by: from a posting when the index carries it there.
float RecordWeightOf(Ranker& ranker, const ColumnMatch& column) {
  const tagYKS_INDEXDesc* index = column.slot->index.get();
  const QueryNode& leaf = *column.leaves.front();
  if (index != nullptr && index->weights != nullptr && leaf.eval.type == QueryNodeType::kTerm) {
    return index->weights[leaf.eval.hits->weight_byte];
  }
  return CachedRecordWeight(ranker, *column.slot);
}

bool IsDividedNow(const Ranker& ranker, const ColumnSlot& column) {
  return IsPositionalType(column.dict.type) && !ranker.defers_record_weight;
}

double RelevanceNormWeight(Ranker& ranker, const ColumnMatch& column) {
  if (column.score <= 0) return 0;
  if (!IsPositionalType(column.slot->dict.type)) {
    return column.score * (ranker.is_single_column ? 1 : kWeakFactor);
  }
  if (!IsDividedNow(ranker, *column.slot)) return column.score;
  return PerRecordWeight(column.score, RecordWeightOf(ranker, column));
}

// The best preferred column that matched decides alone; without one, the columns add up.
double RelevanceRecordWeight(Ranker& ranker) {
  double rank = static_cast<double>(ranker.preferred_columns.size());
  for (const ColumnSlot* preferred : ranker.preferred_columns) {
    for (const ColumnMatch* column : ranker.matched) {
      if (column->slot == preferred && column->score > 0) {
        return rank * kColumnRankStep + RelevanceNormWeight(ranker, *column);
      }
    }
    --rank;
  }
  double sum = 0;
  for (const ColumnMatch* column : ranker.matched) sum += RelevanceNormWeight(ranker, *column);
  return sum;
}

bool UsesCoverage(const Ranker& ranker) {
  return ranker.options.coverage != 0 && ranker.options.coverage != UINT32_MAX;
}

// With coverage, a text column's score is multiplied by the number of terms that it matched.
double FullScore(Ranker& ranker) {
  for (ColumnMatch* column : ranker.matched) {
    column->score = column->matched_terms = column->matched_words = 0;
    for (const MatchedWord& word : column->words) RelevanceTermScore(ranker, word, *column);
    if (UsesCoverage(ranker) && IsPositionalType(column->slot->dict.type) &&
        column->matched_terms >= 1) {
      column->score *= column->matched_terms;
    }
  }
  return RelevanceRecordWeight(ranker);
}

uint32_t Largest(const Ranker& ranker, uint32_t ColumnMatch::*count) {
  uint32_t largest = 0;
  for (const ColumnMatch* column : ranker.matched) largest = std::max(largest, column->*count);
  return largest;
}

// Of none, as of one: 1.
double CubeOfLargest(const Ranker& ranker, uint32_t ColumnMatch::*count) {
  const double largest = std::max(Largest(ranker, count), 1U);
  return largest * largest * largest;
}

void NoteBestTerms(Ranker& ranker) {
  const uint32_t terms = Largest(ranker, &ColumnMatch::matched_terms);
  if (terms <= ranker.best_terms) return;
  ranker.best_terms = terms;
  ranker.best_words = Largest(ranker, &ColumnMatch::matched_words);
}

// The record holds part of the text, or all of it far apart.
double ScatteredMatchScore(const Ranker& ranker, double score, uint32_t& covered) {
  static constexpr std::array<Step, 9> kTenthsByRepeats = {
      {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {11, 5}, {21, 6}, {51, 7}, {101, 8}}};
  constexpr uint32_t kMostTenths = 9;
  const Proximity& best = ranker.proximity;
  const double total = ranker.root.like.character_total;
  if (UsesCoverage(ranker)) {
    if (covered == total) covered /= 2;
    score += ValueAt(kTenthsByRepeats, best.repeats, kMostTenths) / 10.0;
    score *= total == 0 ? covered : covered / total * (covered / total);
    score *= CubeOfLargest(ranker, &ColumnMatch::matched_terms);
  }
  const bool leads = ranker.options.position_power != 0 && covered >= 2 && best.is_leading;
  return leads ? 2 * score : score;
}

// The closer and the earlier the whole text stands, the more.
uint32_t ClosenessBonus(const Proximity& best) {
  constexpr uint32_t kUnbrokenLeading = 22, kUnbrokenAndLeads = 18, kUnbroken = 15;
  constexpr uint32_t kTightLeading = 11, kLooseLeading = 5, kTight = 7, kLoose = 2;
  constexpr uint32_t kLooseSpread = 6;
  if (best.is_leading && best.leading_span == 0) return kUnbrokenLeading;
  if (best.span == 0) return best.is_leading ? kUnbrokenAndLeads : kUnbroken;
  const uint32_t spread = (best.is_leading ? best.leading_span : best.span) / best.weight;
  if (spread >= kLooseSpread) return best.is_leading ? kLooseLeading : kLoose;
  return (best.is_leading ? kTightLeading : kTight) - spread;
}

double CloseMatchScore(const Ranker& ranker, double score) {
  if (!UsesCoverage(ranker)) return score;
  const Proximity& best = ranker.proximity;
  if (ranker.options.position_power != 0) {
    score *= (best.ties + ClosenessBonus(best)) * (RelevanceLog(best.repeats) + 1.0);
  }
  return score * CubeOfLargest(ranker, &ColumnMatch::matched_words);
}

double AdjustForCoverage(Ranker& ranker, double score) {
  if (UsesCoverage(ranker)) NoteBestTerms(ranker);
  if (ranker.options.position_power == 0 && !UsesCoverage(ranker)) return score;
  const Proximity& best = ranker.proximity;
  const uint32_t total = ranker.root.like.character_total;
  uint32_t covered = best.weight;
  if (covered == 0) return UsesCoverage(ranker) && total != 0 ? score / total / total : score;

  const bool is_close = std::min(best.span, best.leading_span) < kScatteredSpan;
  score = total != 0 && covered >= total && is_close ? CloseMatchScore(ranker, score)
                                                     : ScatteredMatchScore(ranker, score, covered);
  if ((ranker.options.switches & YKS_SWITCH_MARK_COVERAGE) && total != 0 && covered >= total) {
    ranker.root.like.completeness = kCoveredTogether;
  }
  return score;
}

double ScoreByMode(Ranker& ranker) {
  uint32_t hit_total = 0;
  switch (ranker.options.ranking_mode) {
    case YKS_RANK_TERMS:
      return AdjustForCoverage(ranker, RelevanceTermSum(ranker, hit_total));
    case YKS_RANK_TERMS_HITS:
      return AdjustForCoverage(ranker, TermSumThenHits(ranker));
    case YKS_RANK_HIT_WEIGHTED:
      return UsesCoverage(ranker) ? AdjustForCoverage(ranker, HitWeightedSum(ranker))
                                  : HitWeightedSum(ranker);
    case YKS_RANK_CONSTANT:
      return 1;
    default:
      return AdjustForCoverage(ranker, FullScore(ranker));
  }
}

}  // namespace

float CachedRecordWeight(Ranker& ranker, const ColumnSlot& column) {
  const tagYKS_DATAWeight* pair = CacheWeightRead(ranker.weights.get(), ranker.data, ranker.record);
  if (pair == nullptr) {
    if (LastError() != ErrorCode::kNoValue && !ranker.root.error)
      ranker.root.error = SaveLastError();
    return 0;
  }
  while (pair->column != 0 && pair->column != column.dict.id) ++pair;
  return pair->column != 0 ? pair->weight : 0;
}

float RowWeight(const Ranker& ranker, const NodeTableRow& row) {
  const bool is_muted =
      row.kind == NodeTableRow::Kind::kTerm && row.column->dict.id == ranker.muted_column;
  return is_muted ? 0 : row.weight;
}

float RecordRelevanceScore(Ranker& ranker) {
  return static_cast<float>(std::min<double>(ScoreByMode(ranker), FLT_MAX));
}

// FullScore for words of one column, without a position factor or a coverage step. A class
// factor is a power of two, so that taking it into the word's factor beforehand changes no bit of
// the product; a word that does not count adds +0, which changes no sum. The words are added in
// the order in which the general path finds them.
void PostedWordsPrepare(Ranker& ranker, std::span<const QueryNode* const> words) {
  PostedWords& posted = ranker.posted;
  posted.counts_hits = CountsHits(ranker);
  posted.column = words.front()->eval.column;
  posted.is_divided = IsDividedNow(ranker, *posted.column);
  const tagYKS_INDEXDesc* index = posted.column->index.get();
  posted.record_weights = index != nullptr ? index->weights : nullptr;
  posted.words.clear();
  posted.every_word.clear();
  for (const QueryNode* word : words) {
    posted.every_word.push_back(static_cast<uint32_t>(posted.words.size()));
    const NodeTableRow& row = RowOf(ranker, *word);
    const float weight = RowWeight(ranker, row);
    posted.words.push_back(
        {.hits = &row.hits,
         .factor = weight > 0 ? ClassFactor(posted.counts_hits, row.word_class) * weight : 0,
         .has_positions = word->eval.index_mode == IndexMode::kPositional,
         .is_single_unit = IsSingleUnit(row)});
  }
}

}  // namespace kvo
