// The score of a record, by the request's ranking mode.
#pragma once

#include <algorithm>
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

// Inline, since it is the whole of the work on most records.
inline float PostedWordsScore(Ranker& ranker, std::span<const uint32_t> present) {
  const PostedWords& posted = ranker.posted;
  const PostedWord* words = posted.words.data();
  double score = 0;
  for (const uint32_t number : present) {
    score += CountValue(posted.counts_hits, words[number].hits->frequency) * words[number].factor;
  }
  if (score <= 0) return 0;
  if (!posted.is_divided) return static_cast<float>(std::min<double>(score, FLT_MAX));
  const uint8_t weight_byte = words[present.front()].hits->weight_byte;
  const float record_weight = posted.record_weights != nullptr
                                  ? posted.record_weights[weight_byte]
                                  : CachedRecordWeight(ranker, *posted.column);
  return static_cast<float>(std::min<double>(PerRecordWeight(score, record_weight), FLT_MAX));
}

// The weight with which a term or phrase counts; 0: it does not.
float RowWeight(const Ranker& ranker, const NodeTableRow& row);

}  // namespace kvo
