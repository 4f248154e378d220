// The score of a record, by the request's ranking mode.
#pragma once

#include <algorithm>
#include <array>
#include <cfloat>

#include "rank/logarithm.h"
#include "rank/ranker.h"

namespace kvo {

// A failure to read the record's weights is recorded in the root.
float RecordRelevanceScore(Ranker& ranker);

// The same where the query is one word, or an OR or AND of words of one column, and each word's
// count is known from its posting, in the ranking modes that go by counts alone and with nothing
// that goes by places. What does not change from record to record is settled once; each score is
// then the one that the general path gives, bit for bit. `present` are the numbers, in ascending
// order, of the words that stand on the record.
void PostedWordsPrepare(Ranker& ranker, std::span<const QueryNode* const> words);

// The record's weight in the column, as the cache or the kernel keeps it. A failure is recorded in
// the root.
float CachedRecordWeight(Ranker& ranker, const ColumnSlot& column);

// How much a word's count says, before its class is weighed. The count is taken as it is, not
// through a float, which would round counts above 2^24.
inline double CountValue(bool counts_hits, uint32_t count) {
  return counts_hits ? static_cast<double>(count) : double{RelevanceLog(count)};
}

// The division is in single precision, as it is when it has been deferred.
inline double PerRecordWeight(double score, float weight) {
  return weight > 0 ? static_cast<float>(std::min<double>(score, FLT_MAX)) / weight : 0;
}

// What the words' sum comes to with the record's weight, which only counts where it divides.
inline float PostedSumWeight(bool is_divided, double score, float record_weight) {
  if (score <= 0) return 0;
  if (!is_divided) return static_cast<float>(std::min<double>(score, FLT_MAX));
  return static_cast<float>(std::min<double>(PerRecordWeight(score, record_weight), FLT_MAX));
}

// What the words' sum comes to, `first` being the first of the words on the record.
inline float PostedWordsWeight(Ranker& ranker, double score, const PostedWord& first) {
  const PostedWords& posted = ranker.posted;
  if (score <= 0 || !posted.is_divided) return PostedSumWeight(posted.is_divided, score, 0);
  const float record_weight = posted.record_weights != nullptr
                                  ? posted.record_weights[first.hits->weight_byte]
                                  : CachedRecordWeight(ranker, *posted.column);
  return PostedSumWeight(posted.is_divided, score, record_weight);
}

inline double PostedCountValue(const PostedWords& posted, const PostedWord& word, uint32_t count) {
  return CountValue(posted.counts_hits, count) * word.factor;
}

inline double PostedWordValue(const PostedWords& posted, const PostedWord& word) {
  return PostedCountValue(posted, word, word.hits->frequency);
}

// Inline, since they are the whole of the work on most records. A sum of one word is that word's
// value, also to the bit, and needs no loop.
inline float PostedWordsScore(Ranker& ranker, std::span<const uint32_t> present) {
  const PostedWords& posted = ranker.posted;
  const PostedWord* words = posted.words.data();
  double score = 0;
  for (const uint32_t number : present) score += PostedWordValue(posted, words[number]);
  return PostedWordsWeight(ranker, score, words[present.front()]);
}

inline float PostedWordScore(Ranker& ranker) {
  const PostedWord& word = ranker.posted.words.front();
  return PostedWordsWeight(ranker, PostedWordValue(ranker.posted, word), word);
}

// Whether the postings tell a lone word's every score, with no record to read.
inline bool PostingsScoreAlone(const PostedWords& posted) {
  return posted.words.size() == 1 && (!posted.is_divided || posted.record_weights != nullptr);
}

// What scores the records of a lone word for which PostingsScoreAlone holds, taken apart so that a
// loop over its postings keeps it at hand. The sum is settled once for each count that a frequency
// byte can tell.
struct PostingScorer {
  static constexpr uint32_t kTabledCounts = YKS_FREQUENCY_MANY;

  double factor = 0;
  const float* record_weights = nullptr;  // by weight byte; null: the sum is not divided
  bool counts_hits = false;
  std::array<float, kTabledCounts>
      sums{};  // by count: the sum as PostedSumWeight leaves it undivided
};

inline PostingScorer PostingScorerOf(const PostedWords& posted) {
  PostingScorer scorer{.factor = posted.words.front().factor,
                       .record_weights = posted.is_divided ? posted.record_weights : nullptr,
                       .counts_hits = posted.counts_hits};
  for (uint32_t count = 0; count < scorer.sums.size(); ++count) {
    scorer.sums[count] =
        PostedSumWeight(false, CountValue(scorer.counts_hits, count) * scorer.factor, 0);
  }
  return scorer;
}

// A record's score from its posting's frequency and weight byte: the one that PostedWordScore
// gives. From the table, a sum that is not above 0 is 0 and stays 0 when divided, and one above 0
// is divided as PerRecordWeight divides it.
inline float PostingScore(const PostingScorer& scorer, uint32_t frequency, uint8_t weight_byte) {
  const bool is_divided = scorer.record_weights != nullptr;
  if (frequency >= scorer.sums.size()) {
    const double score = CountValue(scorer.counts_hits, frequency) * scorer.factor;
    return PostedSumWeight(is_divided, score, is_divided ? scorer.record_weights[weight_byte] : 0);
  }
  const float sum = scorer.sums[frequency];
  if (!is_divided) return sum;
  const float record_weight = scorer.record_weights[weight_byte];
  return record_weight > 0 ? std::min(sum / record_weight, FLT_MAX) : 0;
}

// The weight with which a term or phrase counts; 0: it does not.
float RowWeight(const Ranker& ranker, const NodeTableRow& row);

}  // namespace kvo
