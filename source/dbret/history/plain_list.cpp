// A section that lists its records: their hits, their triples, and the query's words.
#include <algorithm>

#include "history/handle_state.h"
#include "history/scan.h"
#include "history/section_build.h"
#include "history/term_strings.h"
#include "node/term_node.h"
#include "order/entry_sort.h"
#include "rank/relevance.h"

namespace kvo {
namespace {

constexpr uint32_t kMostBestRecords = 5460;
constexpr size_t kHitWordsPerWrite = 64 * 1024;

// The order of the strongest records: the higher weight first, and among equals the newer record.
bool HistWeightCompare(const HistTriple& a, const HistTriple& b) {
  return a.weight != b.weight ? a.weight > b.weight : a.record > b.record;
}

// How many of the strongest records are all that the request wants; 0 when it wants others too.
uint32_t BestWanted(const SearchPlan& plan) {
  const std::optional<tagYKS_SortDBRec>& sort = plan.in_search_sort;
  return sort && sort->top <= kMostBestRecords && SortIsByRelevanceAlone(*sort) ? sort->top : 0;
}

// The strongest records so far, in a heap with the weakest on top.
struct BestRecords {
  std::vector<HistTriple>& heap;
  uint32_t wanted = 0;
  float floor = -1;  // what a record must score above to be kept
};

// Records come in descending id order, so one that only ties with the weakest kept is weaker.
void BestAdd(BestRecords& best, RecordId id, float weight) {
  if (weight <= best.floor) return;
  std::vector<HistTriple>& heap = best.heap;
  if (heap.size() == best.wanted) {
    std::pop_heap(heap.begin(), heap.end(), HistWeightCompare);
    heap.pop_back();
  }
  heap.push_back({id, 0, weight});
  std::push_heap(heap.begin(), heap.end(), HistWeightCompare);
  if (heap.size() == best.wanted) best.floor = heap.front().weight;
}

// For a lone word scored from its postings alone: hands `take` each live record with its score,
// reading the postings a block at a time, and polls as the general loop does.
template <typename Take>
void EachPostedRecord(RecordScan& scan, const PostedWords& posted, Take&& take) {
  const PostingScorer scorer = PostingScorerOf(posted);
  const bool skips_deleted = scan.skips_deleted;
  uint32_t seen = scan.seen;
  bool is_stopped = false;
  TermPostingsEach(scan.top, scan.ok, [&](RecordId id, uint32_t frequency, uint8_t weight_byte) {
    if (!RecordScanGoesOn(scan, seen)) {
      is_stopped = true;
      return false;
    }
    if (!skips_deleted || RecordScanIsLive(scan, id)) {
      take(id, PostingScore(scorer, frequency, weight_byte));
    }
    return true;
  });
  // The general loop asks once more before it finds that the postings have ended.
  if (!is_stopped) RecordScanGoesOn(scan, seen);
  scan.seen = seen;
}

// CollectBest for a lone word scored from its postings: a record that cannot be kept costs its
// score and one comparison.
uint32_t CollectBestPostings(RecordScan& scan, const PostedWords& posted, BestRecords& best) {
  uint32_t count = 0;
  EachPostedRecord(scan, posted, [&](RecordId id, float weight) {
    ++count;
    BestAdd(best, id, weight);
  });
  // The strongest of all is among those kept.
  for (const HistTriple& kept : best.heap) {
    scan.highest_weight = std::max(scan.highest_weight, kept.weight);
  }
  return count;
}

// Keeps the strongest. Answers the number of all.
uint32_t CollectBest(RecordScan& scan, uint32_t wanted, std::vector<HistTriple>& triples) {
  BestRecords best{.heap = triples, .wanted = wanted};
  triples.reserve(wanted);
  uint32_t count = 0;
  if (const PostedWords* posted = DocHitsPostedTerm(scan.hits)) {
    count = CollectBestPostings(scan, *posted, best);
  } else {
    for (RecordId id; RecordScanGoesOn(scan) && (id = NodeNext(scan.top, scan.ok)) != kNoRecord;) {
      if (!RecordScanAccepts(scan, id, best.floor)) continue;
      ++count;
      BestAdd(best, id, scan.weight);
    }
  }
  std::sort_heap(triples.begin(), triples.end(), HistWeightCompare);
  return count;
}

// Writes the hits as they come, and leaves the triples in ascending order.
bool CollectAll(RecordScan& scan, const File& file, std::vector<HistTriple>& triples) {
  triples.reserve(std::min(scan.top.eval.estimate, YKF_GetDBDataCount(scan.data.get())));
  if (const PostedWords* posted = DocHitsPostedTerm(scan.hits)) {
    EachPostedRecord(scan, *posted, [&](RecordId id, float weight) {
      scan.highest_weight = std::max(scan.highest_weight, weight);
      triples.push_back({id, 0, weight});
    });
    std::reverse(triples.begin(), triples.end());
    return true;
  }
  std::vector<uint16_t> values;
  uint32_t hit_bytes = 0;
  for (RecordId id; RecordScanGoesOn(scan) && (id = NodeNext(scan.top, scan.ok)) != kNoRecord;) {
    if (!RecordScanAccepts(scan, id)) continue;
    triples.push_back({id, hit_bytes, scan.weight});
    if (!scan.hits.has_hits) continue;
    hit_bytes += RecordScanEncode(scan, values);
    if (values.size() < kHitWordsPerWrite) continue;
    if (!FileAppend(file, std::span(values))) return false;
    values.clear();
  }
  std::reverse(triples.begin(), triples.end());
  return values.empty() || FileAppend(file, std::span(values));
}

bool Collect(RecordScan& scan, HistDatabaseRecord& record, const File& file,
             std::vector<HistTriple>& triples) {
  const SearchPlan& plan = scan.root.search.plan;
  const uint32_t best = file ? BestWanted(plan) : 0;
  Harvest harvest = file ? plan.harvest : Harvest::kIds;
  if (best > 0) harvest = std::min(harvest, Harvest::kWeights);
  if (!RecordScanOpen(scan, harvest)) return false;
  RecordScanSkipDeleted(scan);
  if (best > 0) {
    record.hit_count = CollectBest(scan, best, triples);
  } else {
    if (!CollectAll(scan, file, triples)) return false;
    record.hit_count = static_cast<uint32_t>(triples.size());
  }
  record.triple_count = static_cast<uint32_t>(triples.size());
  RecordScanNote(scan, record);
  return RecordScanClose(scan);
}

bool HistPlainTriplesRead(HistCursor& cursor, uint32_t index, std::span<HistTriple> triples) {
  if (!HistCursorOpen(cursor)) return false;
  const HistDatabaseRecord& record = cursor.record;
  const File& file = cursor.state->file;
  if (index + triples.size() > record.triple_count) return HistDamaged(file);
  return FileReadArray(file, record.ids_offset + uint64_t{index} * sizeof(HistTriple), triples);
}

// Hits were written from the highest id down, so a record's end where those of the one before
// begin.
bool HistPlainHitsRead(HistCursor& cursor, uint32_t index, HistResultItem& item) {
  const HistDatabaseRecord& record = cursor.record;
  HistTriple pair[2] = {{.place = record.ids_offset - record.hit_values_offset}, {}};
  const uint32_t before = index > 0 ? 1 : 0;
  if (!HistPlainTriplesRead(cursor, index - before, std::span(pair).last(before + 1))) return false;
  item.record = pair[1].record;
  item.weight = pair[1].weight;
  item.hits_offset = record.hit_values_offset + pair[1].place;
  item.hits_size = pair[0].place - pair[1].place;
  return pair[1].place <= pair[0].place || HistDamaged(cursor.state->file);
}

}  // namespace

constinit const SectionForm kPlainListForm{.read_triples = HistPlainTriplesRead,
                                           .read_item = HistPlainHitsRead,
                                           .read_terms = HistTermStringsRead};

bool HistResultSetBuild(RootQueryContext& root, HistDatabaseRecord& record, const File& file,
                        std::vector<HistTriple>& triples) {
  RecordScan scan{root};
  record.hit_values_offset = sizeof(record);
  if (!Collect(scan, record, file, triples)) return false;
  if (!file) return HistIdsDeliver(root.search, triples);

  const std::optional<uint32_t> offset = FileAppend(file, std::span(triples));
  if (!offset) return false;
  record.ids_offset = *offset;
  const bool needs_terms = !scan.hits.has_hits || root.search.plan.in_search_sort;
  return triples.empty() || !needs_terms || HistTermStringsWrite(root, record, file);
}

}  // namespace kvo
