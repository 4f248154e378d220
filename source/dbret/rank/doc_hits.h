// What the evaluation loop takes from each record: whether it really matches, its hits by column,
// and its score. A record's score is the same whatever else is harvested with it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "compile/root_context.h"

namespace kvo {

struct ColumnHits {
  uint32_t column = 0;
  uint8_t unit_kind = 0;
  std::span<const NodeHit> hits;
};

struct Ranker;

struct DocHitsState {
  // Settled before the first record.
  bool has_scores = false;    // some word of the query counts
  bool has_hits = false;      // hits are harvested, and some word of the query has positions
  int32_t weight_column = 0;  // scores are still to be divided by this column's record weight

  // Of the record last collected.
  float score = 0;                  // not negative
  std::vector<ColumnHits> columns;  // in ascending order of column id

  std::shared_ptr<Ranker> ranker;
};

// Call it once the query is prepared and before it has moved. `data` must outlive the state.
bool DocHitsPrepare(RootQueryContext& root, tagYKS_DATADesc& data, Harvest harvest,
                    DocHitsState& state);

// On the top node's current record: checks it as far as needed and fills in the state. False when
// the record does not match after all, or with an error in the root. With a `floor`, a record that
// cannot score above it may be given the score 0 instead of its own.
bool DocHitsCollect(DocHitsState& state, float floor = -1);
// Its general part, on a record that has passed the top node's Check: apart, so that the common
// shortcut stays a short call.
bool DocHitsCollectAll(DocHitsState& state, float floor);

struct PostedWords;

// Where the query is a lone word that needs no Check and each record's final score comes from its
// posting alone (PostingScore), what scores it; otherwise null. A scan may then read the postings
// itself instead of asking DocHitsCollect of each record.
const PostedWords* DocHitsPostedTerm(const DocHitsState& state);

struct QueryTerm {
  uint32_t column = 0;
  std::string word;

  auto operator<=>(const QueryTerm&) const = default;
};

// The index words that the query has looked for in columns with positions, without their marks and
// without those that it excludes: sorted and distinct. Complete once the query has moved.
std::vector<QueryTerm> QueryTermsGather(const RootQueryContext& root);

}  // namespace kvo
