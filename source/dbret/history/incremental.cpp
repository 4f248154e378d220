// One pass of an incremental search over one database.
#include <algorithm>
#include <tuple>

#include "compile/compile.h"
#include "history/handle_state.h"
#include "history/request_file.h"
#include "history/result_files.h"
#include "history/scan.h"
#include "history/section_build.h"
#include "history/segments.h"
#include "history/term_strings.h"
#include "order/entry_sort.h"

namespace kvo {
namespace {

constexpr uint32_t kAllWords = 100;       // a record's completeness
constexpr uint32_t kWordsTogether = 110;  // as a LIKE's percentage: all words, in one sentence
constexpr size_t kMostMarkedRecords = 20;
constexpr double kLeastRatio = 0x1p-32;  // of hits to records, below which it is taken for none

// When a pass has found enough.
struct PassLimits {
  uint32_t least = 0;
  // A sorted pass searches whole windows of ids, or the whole database when it has none.
  bool is_sorted = false;
  uint32_t window = 0;
  RecordId window_floor = kNoRecord;
  uint64_t search_for_full_matches = 0;  // it goes on to so many records, or until it has those
};

// An earlier result may be gone by the time of a later pass.
bool MustFinishAtOnce(const SearchContext& context) {
  const auto refers = [](const QueryTree* tree) {
    return tree != nullptr && tree->top != nullptr && tree->top->parsed.reference_count > 0;
  };
  return refers(&context.plan.query) || refers(context.view_filter);
}

bool RanksByRelevance(const SearchPlan& plan) {
  return plan.in_search_sort && plan.in_search_sort->uses_relevance;
}

PassLimits LimitsOfPass(const SearchContext& context, const HistDatabaseRecord& record,
                        uint32_t missing) {
  const SearchPlan& plan = context.plan;
  const tagYKS_RetrieveDBRec& request = plan.request;
  if (MustFinishAtOnce(context)) return {.least = kUnlimited};
  PassLimits limits{.least = std::max({plan.wanted_count, request.collect_floor, missing, 1u})};
  if (!plan.in_search_sort) return limits;
  limits.is_sorted = true;
  limits.window = request.id_window;
  if (limits.window != 0)
    limits.window_floor = std::min(record.resume_below - 1, record.highest_record);
  if (request.window_count != 0) {
    limits.search_for_full_matches = (request.window_count + uint64_t{1}) * request.id_window;
  }
  return limits;
}

// Whether the pass is to look at `id` too, after `found` records.
bool PassGoesOn(PassLimits& limits, const LikeExchange& like, size_t found, RecordId id) {
  const bool wants_more =
      found < limits.least || (found < limits.search_for_full_matches && like.saturated_count == 0);
  if (!wants_more) return limits.is_sorted && id > limits.window_floor;
  if (id <= limits.window_floor) {
    const uint64_t windows = (limits.window_floor - id) / limits.window + 1;
    limits.window_floor -=
        static_cast<uint32_t>(std::min<uint64_t>(limits.window_floor, windows * limits.window));
  }
  return true;
}

// A negative weight marks a record as one of the best.
void MarkStrongest(std::vector<HistTriple>& triples, uint32_t wanted) {
  std::vector<HistTriple*> ranked;
  for (HistTriple& triple : triples) ranked.push_back(&triple);
  const size_t count = std::min({ranked.size(), size_t{wanted}, kMostMarkedRecords});
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<ptrdiff_t>(count), ranked.end(),
                    [](const HistTriple* a, const HistTriple* b) {
                      return std::tie(a->weight, a->record) > std::tie(b->weight, b->record);
                    });
  for (HistTriple* triple : std::span(ranked).first(count)) triple->weight = -triple->weight;
}

// Answers the highest record that it has not looked at.
RecordId CollectPass(RecordScan& scan, PassLimits limits, RecordId below, HistProgress& progress,
                     HistSegment& segment) {
  const SearchContext& context = scan.root.search;
  LikeExchange& like = scan.root.like;
  const bool marks_best = scan.hits.has_scores && HasSwitch(context, YKS_SWITCH_TOP_WEIGHTS) &&
                          !RanksByRelevance(context.plan);
  const uint32_t complete_before = progress.complete_count;
  RecordId unseen = below - 1;
  for (RecordId id = NodeSeek(scan.top, unseen, scan.ok); scan.ok && !scan.root.error;
       id = NodeNext(scan.top, scan.ok)) {
    unseen = id;
    if (id == kNoRecord || !PassGoesOn(limits, like, segment.triples.size(), id) ||
        !RecordScanGoesOn(scan)) {
      break;
    }
    const bool is_accepted = RecordScanAccepts(scan, id);
    if (!scan.root.error) unseen = id - 1;
    if (!is_accepted) continue;

    like.last_accepted = id;
    const bool is_complete = like.completeness >= kAllWords;
    progress.complete_count += is_complete;
    progress.together_count += like.completeness > kAllWords;
    const auto place = static_cast<uint32_t>(std::span(segment.hit_values).size_bytes());
    segment.triples.push_back({id, place, marks_best && is_complete ? -scan.weight : scan.weight});
    if (scan.hits.has_hits) segment.hit_sizes.push_back(RecordScanEncode(scan, segment.hit_values));
  }
  if (marks_best && progress.complete_count == complete_before) {
    MarkStrongest(segment.triples, context.plan.wanted_count);
  }
  std::reverse(segment.triples.begin(), segment.triples.end());
  std::reverse(segment.hit_sizes.begin(), segment.hit_sizes.end());
  return unseen;
}

uint32_t WantedCount(const SearchContext& context) {
  return std::max(context.plan.wanted_count, 1u);
}

uint32_t AsCount(double estimate) {
  return static_cast<uint32_t>(std::min<double>(estimate, UINT32_MAX));
}

// The index knows how many records a single word has, as long as none was deleted.
std::optional<uint32_t> ExactCount(const RootQueryContext& root) {
  const QueryNode* node = root.tree.top;
  if (node->eval.type == QueryNodeType::kComp) node = node->right;
  const EvaluationPart& eval = node->eval;
  const bool is_exact = eval.type == QueryNodeType::kTerm && !eval.needs_check && !eval.is_empty &&
                        eval.column != nullptr && eval.column->index &&
                        eval.column->index->record_count == root.search.database.record_count;
  return is_exact ? std::optional(eval.estimate) : std::nullopt;
}

// The ids not yet searched are taken to hold as many matches as those above them.
uint32_t EstimateAfterPass(const RootQueryContext& root, const HistDatabaseRecord& record) {
  if (record.resume_below == kNoRecord) return record.counted_hits;
  const double unseen = record.resume_below - 1;
  const double seen = record.highest_record - unseen;
  const uint32_t guess =
      seen > 0 ? AsCount(record.counted_hits * (unseen / seen + 1)) : record.highest_record;
  return std::max(ExactCount(root).value_or(guess), record.counted_hits);
}

bool RunPass(RootQueryContext& root, HistDatabaseRecord& record, const File& file, uint32_t missing,
             HistProgress& progress) {
  const SearchContext& context = root.search;
  RecordScan scan{root};
  if (!RecordScanOpen(scan, file ? context.plan.harvest : Harvest::kIds)) return false;
  RecordScanSkipDeleted(scan);
  record.highest_record = YKF_GetDBDataMaxID(scan.data.get());
  const PassLimits limits = LimitsOfPass(context, record, missing);
  if (record.least_to_collect == 0) record.least_to_collect = limits.least;
  HistSegment segment;
  const RecordId unseen = CollectPass(scan, limits, record.resume_below, progress, segment);
  if (!RecordScanClose(scan)) return false;

  const auto found = static_cast<uint32_t>(segment.triples.size());
  if (!file) {
    if (!HistIdsDeliver(context, segment.triples)) return false;
    record.hit_count += found;
  } else if (found > 0) {
    const bool needs_terms = !scan.hits.has_hits && record.hit_count == 0;
    if (!HistSegmentAppend(file, record, segment) ||
        (needs_terms && !HistTermStringsWrite(root, record, file))) {
      return false;
    }
  }
  RecordScanNote(scan, record);
  record.stage = SectionStage::kEvaluated;
  record.counted_hits = record.hit_count;
  record.resume_below = unseen != kNoRecord ? unseen + 1 : kNoRecord;
  record.estimated_hits = EstimateAfterPass(root, record);
  progress.hits += found;
  progress.last_completeness = root.like.completeness;
  if (progress.hits_per_record <= kLeastRatio && record.highest_record > 0) {
    progress.hits_per_record = static_cast<double>(record.estimated_hits) / record.highest_record;
  }
  return true;
}

// Whether a database may be counted or estimated instead of searched. A sorted request that has met
// full matches of a LIKE text wants enough of those. Without a history the ids go to the host,
// which no later read would give them to; and an earlier result that the query refers to may be
// gone by the time of a later read.
bool MayTakeShortcut(const HistProgress& progress, const SearchContext& context, const File& file) {
  const uint32_t wanted = WantedCount(context);
  if (!file || MustFinishAtOnce(context)) return false;
  return (progress.last_completeness <= kAllWords || progress.together_count >= wanted) &&
         (progress.last_completeness != kAllWords || progress.complete_count >= wanted);
}

// The query's single word, whose index knows how many records it has.
const QueryNode* SingleTerm(const RootQueryContext& root) {
  const QueryNode* node = root.tree.top;
  if (node->eval.type == QueryNodeType::kComp) node = node->right;
  return node->eval.type == QueryNodeType::kTerm ? node : nullptr;
}

// The records found so far are enough, and the later databases are taken to hold as many for each
// of their records as the earlier ones.
bool EstimateFromEarlier(HistDatabaseRecord& record, const HistProgress& progress,
                         const SearchContext& context) {
  if (progress.hits < WantedCount(context) || progress.hits_per_record <= kLeastRatio) return false;
  record.estimated_hits = AsCount(record.database_records * progress.hits_per_record);
  return true;
}

// A single word without a sort is counted by its index, and searched when it is read.
bool CountOfTerm(const RootQueryContext& root, HistDatabaseRecord& record, HistProgress& progress) {
  const QueryNode* term = SingleTerm(root);
  if (term == nullptr || root.search.plan.in_search_sort) return false;
  record.estimated_hits = term->eval.estimate;
  record.counted_hits = std::min(record.estimated_hits, WantedCount(root.search));
  progress.hits += record.counted_hits;
  if (record.database_records != 0) {
    progress.hits_per_record = static_cast<double>(record.estimated_hits) / record.database_records;
  }
  return true;
}

// Only the best few by relevance are wanted, so a LIKE may ask more of the records that follow
// once it has given enough. Under a sort by other keys a stricter LIKE could drop records that the
// sort puts first, and without a sort it would drop records of the result.
bool KeepsBestByRelevance(const SearchPlan& plan) {
  return plan.in_search_sort && SortIsByRelevanceAlone(*plan.in_search_sort);
}

// A later pass over a result that has delivered records wants all the words in one sentence, and
// the search of a later database as much as the last record of the one before had.
uint32_t RelevanceBase(const SearchContext& context, const HistProgress& progress) {
  const HistHandle* history = context.history;
  return history != nullptr && history->entry.delivered_count != 0 ? kWordsTogether
                                                                   : progress.last_completeness;
}

bool Prepare(RootQueryContext& root, const HistProgress& progress) {
  const SearchPlan& plan = root.search.plan;
  if (KeepsBestByRelevance(plan)) {
    root.like.adaptive_limit = plan.in_search_sort->top;
    root.like.percentage = RelevanceBase(root.search, progress);
  }
  return QueryCompile(root, CompileStage::kPrepared);
}

bool SaveRequest(HistHandle& history, const SearchPlan& plan) {
  HistProgress& progress = history.state->build.progress;
  if (progress.request_is_saved) return true;
  const std::string path = HistFilePath(history, history.new_number, kRequestKind);
  progress.request_is_saved = HistDescWrite(path, plan.request, nullptr).has_value();
  return progress.request_is_saved;
}

}  // namespace

bool HistSectBuild(RootQueryContext& root, HistDatabaseRecord& record, const File& file) {
  const SearchContext& context = root.search;
  const SearchPlan& plan = context.plan;
  HistHandle* history = context.history;
  HistProgress alone;
  HistProgress& progress = history != nullptr ? history->state->build.progress : alone;
  if (!Prepare(root, progress) || (history != nullptr && !SaveRequest(*history, plan))) {
    return false;
  }
  progress.sort_limit = record.sort_limit = plan.in_search_sort ? plan.in_search_sort->top : 0;
  record.database_records = context.database.record_count;
  record.resume_below = kBeforeFirstRecord;
  const bool is_taken =
      MayTakeShortcut(progress, context, file) &&
      (EstimateFromEarlier(record, progress, context) || CountOfTerm(root, record, progress));
  if (!is_taken) return RunPass(root, record, file, 0, progress);
  record.stage = SectionStage::kEstimated;
  record.flags |= kSectionUnweighted;
  return true;
}

bool HistSectResume(RootQueryContext& root, HistDatabaseRecord& record, const File& file,
                    uint32_t missing) {
  HistProgress progress;
  return Prepare(root, progress) && RunPass(root, record, file, missing, progress);
}

}  // namespace kvo
