// A section that lists its records: their hits, their triples, and the query's words.
#include <algorithm>

#include "history/handle_state.h"
#include "history/scan.h"
#include "history/section_build.h"
#include "history/term_strings.h"
#include "order/entry_sort.h"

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

// Keeps the strongest in a heap with the weakest on top. Answers the number of all.
uint32_t CollectBest(RecordScan& scan, uint32_t wanted, std::vector<HistTriple>& best) {
  const auto order = HistWeightCompare;
  best.reserve(wanted);
  uint32_t count = 0;
  float floor = -1;
  for (RecordId id; RecordScanGoesOn(scan) && (id = NodeNext(scan.top, scan.ok)) != kNoRecord;) {
    if (!RecordScanAccepts(scan, id, floor)) continue;
    ++count;
    if (scan.weight <= floor) continue;
    if (best.size() == wanted) {
      std::pop_heap(best.begin(), best.end(), order);
      best.pop_back();
    }
    best.push_back({id, 0, scan.weight});
    std::push_heap(best.begin(), best.end(), order);
    if (best.size() == wanted) floor = best.front().weight;
  }
  std::sort_heap(best.begin(), best.end(), order);
  return count;
}

// Writes the hits as they come, and leaves the triples in ascending order.
bool CollectAll(RecordScan& scan, const File& file, std::vector<HistTriple>& triples) {
  triples.reserve(std::min(scan.top.eval.estimate, YKF_GetDBDataCount(scan.data.get())));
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
