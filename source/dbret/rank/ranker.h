// What is known of the current record between gathering its hits and scoring it. Everything is kept
// from record to record, so that nothing is allocated for one.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "cache/record_data.h"
#include "compile/root_context.h"

namespace kvo {

// A term or phrase that the record holds.
struct MatchedWord {
  uint32_t row_number = 0;
  NodeTableRow* row = nullptr;
  uint32_t count = 0;                // of its hits that count
  const QueryNode* group = nullptr;  // the positional operator whose hits it was found among
};

// What matches in one column.
struct ColumnMatch {
  ColumnSlot* slot = nullptr;
  // The nodes whose hits stand for the query's: terms, phrases, record lists, positional operators.
  std::vector<QueryNode*> leaves;
  std::vector<MatchedWord> words;
  std::span<const NodeHit> hits;  // of all the leaves; empty until they are merged
  std::vector<NodeHit> merged;    // holds them, unless they are one leaf's as they are

  double score = 0;
  uint32_t matched_terms = 0;
  uint32_t matched_words = 0;  // a phrase counts as its words
};

inline constexpr uint32_t kNoSpan = 0x10000;

// The best place where words of the query stand close together.
struct Proximity {
  uint32_t weight = 0;   // positions that its distinct words cover
  uint32_t repeats = 0;  // how often its words recur in it, or in places as good
  bool is_leading = false;
  // Its extent, at the start of the text and elsewhere; 0 when all the words follow each other.
  uint32_t leading_span = kNoSpan;
  uint32_t span = kNoSpan;
  uint32_t ties = 0;  // unscored columns that matched before any such place was found
};

// Per row of the node table; all zero between uses.
struct RowTally {
  uint32_t hits = 0;
  uint32_t length = 0;    // of its first hit
  uint32_t isolated = 0;  // hits of a single unit that touch no other word
  bool is_adjacent = false;
};

// A word whose posting tells all that a record's score needs of it.
struct PostedWord {
  const NodeHitList* hits = nullptr;  // frequency and weight byte of its current posting
  double factor = 0;                  // its weight, with its class; 0 when that is not above 0
  bool has_positions = false;
  bool is_single_unit = false;
};

// What scores each record of a lone word, or of an OR or AND of such words in one column, from
// their postings alone.
struct PostedWords {
  std::vector<PostedWord> words;          // by operand number
  std::vector<uint32_t> every_word;       // their numbers: those on each record of a word or an AND
  bool counts_hits = false;               // and not their logarithm
  bool is_divided = false;                // by the record weight, now
  const float* record_weights = nullptr;  // by weight byte, when the postings carry them
  const ColumnSlot* column = nullptr;
};

struct Ranker {
  RootQueryContext& root;
  tagYKS_DATADesc& data;
  const tagYKS_RetrieveDBRec& options;

  // Settled before the first record.
  bool scores_by_position = false;  // every score depends on where the hits are
  bool has_one_leaf = false;
  bool gathers_once = false;         // the record matches through the same leaf every time
  bool scores_posted_words = false;  // each record's score comes from its words' postings alone
  PostedWords posted{};
  bool is_single_column = false;  // all the words that count are in one column
  bool defers_record_weight = false;
  uint32_t muted_column = 0;  // whose terms don't count, since the query weights others alone
  std::vector<const ColumnSlot*> preferred_columns{};  // best first
  std::shared_ptr<CacheWeightHandle> weights{};
  // By slot number: how many of the query's leaves stand in the column, on the record or not.
  std::vector<uint32_t> query_leaves{};
  // By slot number: whether every one of those leaves has a weight for scoring, so that the
  // column's words count. Settled from the query, whatever a record holds.
  std::vector<bool> scored_columns{};

  // Of the records so far, with coverage: the most terms that a column of one of them matched, and
  // the most words that a column of that record matched. No report carries them.
  uint32_t best_terms = 0;
  uint32_t best_words = 0;

  // Of the current record.
  RecordId record = kNoRecord;
  std::vector<ColumnMatch> columns{};   // by slot number
  std::vector<ColumnMatch*> matched{};  // in order of column id
  Proximity proximity{};
  bool has_gathered = false;

  std::vector<QueryNode*> pending{};
  std::vector<RowTally> tallies{};
  std::vector<uint32_t> tallied_rows{};
};

inline NodeTableRow& RowOf(const Ranker& ranker, const QueryNode& node) {
  return ranker.root.rows[node.eval.row];
}

inline bool IsSingleUnit(const NodeTableRow& row) { return row.word_class < WordClass::kDigit; }

}  // namespace kvo
