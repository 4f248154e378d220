#include "rank/doc_hits.h"

#include <algorithm>
#include <utility>

#include "node/hit_merge.h"
#include "node/node.h"
#include "node/operands.h"
#include "rank/clusters.h"
#include "rank/ranker.h"
#include "rank/relevance.h"

namespace kvo {
namespace {

// Whether the node's hits are those of index words, not made from its operands' on each record.
bool IsWordNode(const QueryNode& node) {
  const QueryNodeType type = node.eval.type;
  return type == QueryNodeType::kTerm || type == QueryNodeType::kLeaf ||
         type == QueryNodeType::kPhrase || type == QueryNodeType::kRecordList;
}

bool HasPositions(const QueryNode& node) { return node.eval.index_mode == IndexMode::kPositional; }

// ---- Before the first record ----

// What the word nodes of a query come to, apart from those that it excludes.
struct Survey {
  size_t leaf_count = 0;
  bool has_positions = false;
  std::vector<ColumnSlot*> weighted_columns;
};

bool HasWeight(const Ranker& ranker, const QueryNode& node) {
  if (node.eval.row != 0) return RowWeight(ranker, ranker.root.rows[node.eval.row]) > 0;
  const tagYKS_ColumnDict& column = node.eval.column->dict;
  return node.parsed.weight != 0 && (column.weight != 0 || column.id == ranker.root.default_column);
}

void SurveyLeaves(const Ranker& ranker, const QueryNode& node, Survey& survey) {
  if (node.eval.is_excluded || node.eval.is_empty) return;
  if (node.eval.type == QueryNodeType::kComp) return SurveyLeaves(ranker, *node.right, survey);
  if (!IsWordNode(node)) {
    for (const QueryNode* child : node.children) SurveyLeaves(ranker, *child, survey);
    return;
  }
  if (node.eval.column == nullptr) return;
  survey.leaf_count += node.eval.type == QueryNodeType::kRecordList ? 2 : 1;
  survey.has_positions = survey.has_positions || HasPositions(node);
  std::vector<ColumnSlot*>& columns = survey.weighted_columns;
  if (HasWeight(ranker, node) &&
      std::find(columns.begin(), columns.end(), node.eval.column) == columns.end()) {
    columns.push_back(node.eval.column);
  }
}

// The columns that comparisons have weighted above the least of them.
std::vector<const ColumnSlot*> PreferredColumns(const RootQueryContext& root) {
  std::vector<const ColumnSlot*> columns;
  if (!HasSwitch(root.search, YKS_SWITCH_COLUMN_WEIGHTS)) return columns;
  for (const ColumnSlot& slot : root.slots) {
    if (slot.comparison_weight != 0) columns.push_back(&slot);
  }
  std::stable_sort(columns.begin(), columns.end(), [](const ColumnSlot* a, const ColumnSlot* b) {
    return a->comparison_weight > b->comparison_weight;
  });
  const uint32_t least = columns.empty() ? 0 : columns.back()->comparison_weight;
  std::erase_if(columns, [&](const ColumnSlot* slot) { return slot->comparison_weight == least; });
  return columns;
}

bool IsFullScoring(uint32_t mode) {
  return mode != YKS_RANK_TERMS && mode != YKS_RANK_TERMS_HITS && mode != YKS_RANK_HIT_WEIGHTED &&
         mode != YKS_RANK_CONSTANT;
}

bool ScoresByPosition(const tagYKS_RetrieveDBRec& options) {
  const uint32_t mode = options.ranking_mode;
  return mode != YKS_RANK_CONSTANT && (options.position_power != 0 || options.coverage != 0 ||
                                       mode == YKS_RANK_STRICT || mode == YKS_RANK_HIT_WEIGHTED);
}

// Reading each record's weight costs much when the postings don't carry it. If nothing needs the
// final scores now, that waits until the result is sorted by them, which may be never.
bool CanDeferRecordWeight(const Ranker& ranker, const ColumnSlot& column) {
  const SearchContext& context = ranker.root.search;
  return IsFullScoring(ranker.options.ranking_mode) && !ranker.scores_by_position &&
         IsPositionalType(column.dict.type) && column.index && column.index->weights == nullptr &&
         context.history != nullptr && !context.plan.in_search_sort && !context.plan.is_incremental;
}

void DocWeightColumnsOpen(Ranker& ranker, std::span<ColumnSlot* const> columns) {
  std::vector<uint32_t> ids;
  for (const ColumnSlot* column : columns) {
    if (IsPositionalType(column->dict.type)) ids.push_back(column->dict.id);
  }
  if (!ids.empty()) ranker.weights = CacheWeightOpen(ranker.data, ids);
}

// Whether a positional operator stands for its words: only those of their hits count that it has
// kept.
bool IsGroup(const Ranker& ranker, const QueryNode& node) {
  const bool takes_groups = (ranker.options.switches & YKS_SWITCH_SEQUENTIAL) == 0;
  return takes_groups && node.eval.is_positional && HasPositions(node) &&
         node.eval.type != QueryNodeType::kComp;
}

bool IsLeaf(const Ranker& ranker, const QueryNode& node) {
  return IsWordNode(node) || IsGroup(ranker, node);
}

// Whether a leaf's row has a weight for scoring: a term its weight with its rarity, a phrase that
// of its words and a record list its own; a positional operator has none, its words having theirs.
bool HasRelevanceWeight(const Ranker& ranker, const QueryNode& leaf) {
  const NodeTableRow& row = RowOf(ranker, leaf);
  return row.kind == NodeTableRow::Kind::kPhrase || (!IsGroup(ranker, leaf) && row.factor != 0);
}

// Counts the leaves of each column, as NodeHitRowsGather finds a record's, but over every operand,
// and notes the columns in which a leaf has no weight for scoring.
void CountQueryLeaves(Ranker& ranker, const QueryNode& node) {
  if (node.eval.is_excluded || node.eval.is_empty) return;
  if (IsLeaf(ranker, node)) {
    if (node.eval.row != 0 && node.eval.column != nullptr) {
      const uint32_t number = node.eval.column->number;
      ++ranker.query_leaves[number];
      if (!HasRelevanceWeight(ranker, node)) ranker.scored_columns[number] = false;
    }
    return;
  }
  switch (node.eval.type) {
    case QueryNodeType::kAnd:
    case QueryNodeType::kPosAnd:
    case QueryNodeType::kOr:
    case QueryNodeType::kXor:
    case QueryNodeType::kLike:
      for (const QueryNode* child : node.children) CountQueryLeaves(ranker, *child);
      break;
    case QueryNodeType::kNot:
      if (!node.children.empty()) CountQueryLeaves(ranker, *node.children.front());
      break;
    case QueryNodeType::kComp:
      if (node.right != nullptr) CountQueryLeaves(ranker, *node.right);
      break;
    default:
      break;
  }
}

// ---- On each record ----

void AddLeaf(Ranker& ranker, QueryNode& node) {
  ColumnMatch& column = ranker.columns[node.eval.column->number];
  if (column.leaves.empty()) {
    column.slot = node.eval.column;
    const auto comes_later = [&](const ColumnMatch* other) {
      return other->slot->dict.id > column.slot->dict.id;
    };
    std::vector<ColumnMatch*>& matched = ranker.matched;
    matched.insert(std::find_if(matched.begin(), matched.end(), comes_later), &column);
  }
  column.leaves.push_back(&node);
}

// Finds the nodes through which the record matches.
void NodeHitRowsGather(Ranker& ranker) {
  if (ranker.gathers_once && std::exchange(ranker.has_gathered, true)) return;
  for (ColumnMatch* column : ranker.matched) {
    column->leaves.clear();
    column->hits = {};
  }
  ranker.matched.clear();
  ranker.columns.resize(ranker.root.slots.size());
  std::vector<QueryNode*>& pending = ranker.pending;
  pending.assign(1, ranker.root.tree.top);
  for (size_t i = 0; i < pending.size(); ++i) {
    QueryNode& node = *pending[i];
    if (!IsLeaf(ranker, node)) {
      NodeMatchingOperands(node, pending);
    } else if (node.eval.row != 0 && node.eval.column != nullptr) {
      AddLeaf(ranker, node);
    }
  }
}

bool HasHitsOn(const QueryNode& node, RecordId record) {
  const NodeHitList* list = node.eval.hits;
  return list != nullptr && list->is_valid && list->record == record;
}

// Whether the leaf knows how many hits it has without building them.
bool KnowsItsCount(const QueryNode& leaf) {
  if (!HasPositions(leaf) || leaf.eval.type == QueryNodeType::kPhrase) return true;
  return leaf.eval.type == QueryNodeType::kTerm && !leaf.eval.needs_check &&
         !leaf.restrictions.position_on_operand;
}

// Whether the places of the column's hits can lower the counts of its words.
bool MayLoseHits(const Ranker& ranker, const ColumnMatch& column) {
  const auto may_lose = [&](const QueryNode* leaf) {
    return leaf->eval.type == QueryNodeType::kPhrase || IsSingleUnit(RowOf(ranker, *leaf));
  };
  return column.leaves.size() > 1 && HasPositions(*column.leaves.front()) &&
         std::any_of(column.leaves.begin(), column.leaves.end(), may_lose);
}

void CountFrequencies(Ranker& ranker, ColumnMatch& column) {
  column.words.clear();
  for (const QueryNode* leaf : column.leaves) {
    NodeTableRow& row = RowOf(ranker, *leaf);
    const bool is_phrase = leaf->eval.type == QueryNodeType::kPhrase;
    const uint32_t count =
        is_phrase ? static_cast<uint32_t>(row.hits.hits.size()) : row.hits.frequency;
    column.words.push_back({leaf->eval.row, &row, count});
  }
}

// Adds the words that a leaf's hits came from.
void CountHits(Ranker& ranker, const QueryNode& leaf, ColumnMatch& column) {
  const size_t first = column.words.size();
  for (const NodeHit& hit : leaf.eval.hits->hits) {
    if (ranker.tallies[hit.row].hits++ == 0) {
      column.words.push_back(
          {hit.row, &ranker.root.rows[hit.row], 0, IsWordNode(leaf) ? nullptr : &leaf});
    }
  }
  for (MatchedWord& word : std::span(column.words).subspan(first)) {
    word.count = std::exchange(ranker.tallies[word.row_number].hits, 0);
    word.row->hits.absorbed = 0;
  }
}

// Builds the hits of the column's leaves, merges them and counts its words by what remains.
void DocHitsMergeLeaf(Ranker& ranker, ColumnMatch& column) {
  RootQueryContext& root = ranker.root;
  for (QueryNode* leaf : column.leaves) {
    if (!HasHitsOn(*leaf, ranker.record)) NodeCheck(*leaf, true, false);
  }
  ranker.tallies.resize(root.rows.size());
  column.words.clear();
  for (const QueryNode* leaf : column.leaves) {
    if (!HasHitsOn(*leaf, ranker.record)) continue;
    CountHits(ranker, *leaf, column);
    HitHeapPush(root.workspace, *leaf->eval.hits);
  }
  HitsMerge(root, column.merged);
  column.hits = column.merged;

  const bool is_scored_column = ranker.scored_columns[column.slot->number];
  for (MatchedWord& word : column.words) {
    const uint32_t absorbed = std::exchange(word.row->hits.absorbed, 0);
    if (word.group == nullptr) word.count -= std::min(word.count, absorbed);
  }
  if (column.words.size() > 1) DiscountIsolatedUnits(ranker, column, is_scored_column);
  if (ranker.scores_by_position) {
    // A column of one leaf is that leaf's; its words are clustered only when they don't count.
    const bool is_lone = ranker.query_leaves[column.slot->number] == 1;
    if (is_lone) DocHitsLoneLeaf(ranker, column);
    if (!is_lone || !is_scored_column) DocHitsCluster(ranker, column, is_scored_column);
  }
  if (!is_scored_column && ranker.proximity.weight == 0) ++ranker.proximity.ties;
  if (root.like.character_total != 0) DropStrayUnits(ranker, column);
}

// Settles the words of each column, from their positions where `needs_positions` says so.
template <typename Predicate>
void CountWords(Ranker& ranker, Predicate needs_positions) {
  ranker.proximity = {};
  for (ColumnMatch* column : ranker.matched) {
    const auto knows = [](const QueryNode* leaf) { return KnowsItsCount(*leaf); };
    if (HasPositions(*column->leaves.front()) &&
        (needs_positions(*column) ||
         !std::all_of(column->leaves.begin(), column->leaves.end(), knows))) {
      DocHitsMergeLeaf(ranker, *column);
    } else {
      CountFrequencies(ranker, *column);
    }
  }
}

// Positions only ever lower a score that does not go by them, so most records never need theirs.
float ScoreAbove(Ranker& ranker, float floor) {
  const auto may_lose = [&](const ColumnMatch& column) { return MayLoseHits(ranker, column); };
  CountWords(ranker, [](const ColumnMatch&) { return false; });
  const float ceiling = RecordRelevanceScore(ranker);
  if (std::none_of(ranker.matched.begin(), ranker.matched.end(),
                   [&](const ColumnMatch* column) { return may_lose(*column); })) {
    return ceiling;
  }
  if (ceiling <= floor && ranker.preferred_columns.empty()) return 0;
  CountWords(ranker, may_lose);
  return RecordRelevanceScore(ranker);
}

// ---- Words whose postings tell all ----

// A term of the column whose count its posting tells, and which no Check has to confirm.
bool IsPostedWord(const Ranker& ranker, const QueryNode& node, const ColumnSlot* column) {
  const EvaluationPart& eval = node.eval;
  return eval.type == QueryNodeType::kTerm && eval.row != 0 && column != nullptr &&
         eval.column == column && eval.hits == &RowOf(ranker, node).hits && !eval.needs_check &&
         !eval.is_empty && !eval.is_dropped && !eval.is_excluded && KnowsItsCount(node);
}

// The query's words when each record matches through those of them that stand on it and each
// counts by its posting: a lone word, or an OR or AND of words of one column. Otherwise none.
std::vector<const QueryNode*> PostedWordsOf(const Ranker& ranker, const QueryNode& top) {
  if (top.eval.type == QueryNodeType::kTerm) {
    if (IsPostedWord(ranker, top, top.eval.column)) return {&top};
    return {};
  }
  const QueryNodeType type = top.eval.type;
  const bool is_plain_operator = (type == QueryNodeType::kOr || type == QueryNodeType::kAnd) &&
                                 top.state && !top.eval.needs_check && !top.eval.is_positional &&
                                 !top.children.empty();
  if (!is_plain_operator) return {};
  const ColumnSlot* column = top.children.front()->eval.column;
  const auto is_posted = [&](const QueryNode* operand) {
    return IsPostedWord(ranker, *operand, column);
  };
  if (!std::all_of(top.children.begin(), top.children.end(), is_posted)) return {};
  return {top.children.begin(), top.children.end()};
}

// MayLoseHits for the posted words that stand on the record: their places must then be looked at,
// the long way.
bool MayLosePostedHits(const Ranker& ranker, std::span<const uint32_t> present) {
  const std::vector<PostedWord>& words = ranker.posted.words;
  const auto is_single_unit = [&](uint32_t number) { return words[number].is_single_unit; };
  return present.size() > 1 && words[present.front()].has_positions &&
         std::any_of(present.begin(), present.end(), is_single_unit);
}

// The numbers of the words that stand on the top node's record, in ascending order.
std::span<const uint32_t> PresentWords(const Ranker& ranker, QueryNode& top) {
  if (top.eval.type == QueryNodeType::kOr) {
    return OperandsGather(top.state.As<OperatorState>(), top.eval.current);
  }
  return ranker.posted.every_word;
}

void ListColumnHits(const Ranker& ranker, std::vector<ColumnHits>& columns) {
  columns.clear();
  for (const ColumnMatch* column : ranker.matched) {
    if (column->hits.empty()) continue;
    columns.push_back({column->slot->dict.id, column->slot->dict.unit_kind, column->hits});
  }
}

std::string WithoutMark(std::string word) {
  if (word.ends_with('\1') || word.ends_with('\2')) word.pop_back();
  return word;
}

}  // namespace

bool DocHitsPrepare(RootQueryContext& root, tagYKS_DATADesc& data, Harvest harvest,
                    DocHitsState& state) {
  state = {.ranker = std::make_shared<Ranker>(Ranker{root, data, root.search.plan.request})};
  if (harvest == Harvest::kIds) return true;
  Ranker& ranker = *state.ranker;
  if (root.compares_other_column && !root.compares_default_column) {
    ranker.muted_column = root.default_column;
  }
  Survey survey;
  SurveyLeaves(ranker, *root.tree.top, survey);
  const std::vector<ColumnSlot*>& columns = survey.weighted_columns;
  state.has_hits = harvest == Harvest::kWeightsAndHits && survey.has_positions;
  state.has_scores = !columns.empty() || ranker.options.ranking_mode == YKS_RANK_CONSTANT;

  ranker.scores_by_position = state.has_scores && ScoresByPosition(ranker.options);
  ranker.query_leaves.assign(root.slots.size(), 0);
  ranker.scored_columns.assign(root.slots.size(), true);
  CountQueryLeaves(ranker, *root.tree.top);
  ranker.has_one_leaf = survey.leaf_count == 1;
  // Hits, where they are merged, are made anew on each record; nothing else of a lone word's is.
  ranker.gathers_once = ranker.has_one_leaf && IsWordNode(*root.tree.top) && !state.has_hits &&
                        !ranker.scores_by_position;
  ranker.is_single_column = columns.size() == 1;
  if (!ranker.is_single_column) ranker.preferred_columns = PreferredColumns(root);
  ranker.defers_record_weight =
      ranker.is_single_column && CanDeferRecordWeight(ranker, *columns[0]);
  if (ranker.defers_record_weight) {
    state.weight_column = static_cast<int32_t>(columns[0]->dict.id);
  } else {
    DocWeightColumnsOpen(ranker, columns);
  }
  if (state.has_scores && !state.has_hits && !ranker.scores_by_position &&
      ranker.is_single_column && IsFullScoring(ranker.options.ranking_mode)) {
    const std::vector<const QueryNode*> words = PostedWordsOf(ranker, *root.tree.top);
    ranker.scores_posted_words = !words.empty();
    if (ranker.scores_posted_words) PostedWordsPrepare(ranker, words);
  }
  return true;
}

bool DocHitsCollect(DocHitsState& state, float floor) {
  Ranker& ranker = *state.ranker;
  QueryNode& top = *ranker.root.tree.top;
  if (top.eval.needs_check && !NodeCheck(top, false, false)) return false;
  if (!state.has_scores && !state.has_hits) return true;

  ranker.record = top.eval.current;
  if (ranker.scores_posted_words && top.eval.type == QueryNodeType::kTerm) {
    state.score = PostedWordScore(ranker);
    return !ranker.root.error;
  }
  if (ranker.scores_posted_words) {
    const std::span<const uint32_t> present = PresentWords(ranker, top);
    if (!MayLosePostedHits(ranker, present)) {
      state.score = PostedWordsScore(ranker, present);
      return !ranker.root.error;
    }
  }
  return DocHitsCollectAll(state, floor);
}

const PostedWords* DocHitsPostedTerm(const DocHitsState& state) {
  const Ranker& ranker = *state.ranker;
  const QueryNode& top = *ranker.root.tree.top;
  const bool is_posted_term = state.has_scores && !state.has_hits && state.weight_column == 0 &&
                              ranker.scores_posted_words && top.eval.type == QueryNodeType::kTerm &&
                              !top.eval.needs_check && PostingsScoreAlone(ranker.posted);
  return is_posted_term ? &ranker.posted : nullptr;
}

bool DocHitsCollectAll(DocHitsState& state, float floor) {
  Ranker& ranker = *state.ranker;
  NodeHitRowsGather(ranker);
  if (state.has_hits || ranker.scores_by_position) {
    CountWords(ranker, [](const ColumnMatch&) { return true; });
    if (state.has_hits) ListColumnHits(ranker, state.columns);
    if (state.has_scores) state.score = RecordRelevanceScore(ranker);
  } else {
    state.score = ScoreAbove(ranker, floor);
  }
  return !ranker.root.error;
}

std::vector<QueryTerm> QueryTermsGather(const RootQueryContext& root) {
  std::vector<QueryTerm> terms;
  for (const NodeTableRow& row : root.rows) {
    if (row.kind == NodeTableRow::Kind::kTerm && !row.is_excluded && row.column != nullptr &&
        IsPositionalType(row.column->dict.type)) {
      terms.push_back({row.column->dict.id, WithoutMark(row.label)});
    }
  }
  std::sort(terms.begin(), terms.end());
  terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
  return terms;
}

}  // namespace kvo
