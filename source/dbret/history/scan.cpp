/*
 * Does the work on records that the builders of sections have in common. A RecordScan carries the
 * state: opening it readies the database, the hits and, if needed, a column's weights; polling
 * stops it on errors and interruptions; closing it settles the outcome, and its figures are then
 * noted in the section's record. The rest builds the set of live ids and hands ids to the
 * request's callback in batches.
 */
#include "history/scan.h"

#include <algorithm>

#include "history/hit_values.h"

namespace kvo {
namespace {

constexpr size_t kLiveWordsPerCall = 2048;
constexpr size_t kIdsPerDelivery = 5460;

}  // namespace

bool RecordScanIsLive(RecordScan& scan, RecordId record) {
  // The walk keeps its place in the set from one call to the next, which is why the records must
  // come in descending order.
  const std::vector<uint32_t>& set = scan.live_ids;
  return Y_GetBackRangeNo(set.data(), set.size(), record, &scan.live_walk) == record;
}

bool RecordScanOpen(RecordScan& scan, Harvest harvest) {
  scan.data.reset(YKF_OpenDBData(scan.root.search.database.id));
  if (!scan.data || !DocHitsPrepare(scan.root, *scan.data, harvest, scan.hits)) return false;
  if (scan.hits.weight_column > 0) {
    const auto column = static_cast<uint32_t>(scan.hits.weight_column);
    scan.record_weights = CacheWeightOpen(*scan.data, {&column, 1});
  }
  return true;
}

void RecordScanSkipDeleted(RecordScan& scan) {
  scan.skips_deleted = YKF_HasDBDataDeleted(scan.data.get());
  if (scan.skips_deleted) scan.live_ids = HistLiveIdsBuild(*scan.data);
}

bool RecordScanPoll(RecordScan& scan) {
  // A node's error ends the scan as it is. An interruption is kept apart, since RecordScanClose
  // may tolerate it.
  if (scan.root.error) return false;
  if (!QueryCheckInterrupt(scan.root.search)) return true;
  scan.interruption = SaveLastError();
  return false;
}

// A record without a weight in the column keeps its score.
float RecordScanReweight(RecordScan& scan, RecordId record, float score) {
  const ErrorLock lock;
  const tagYKS_DATAWeight* pair = CacheWeightRead(scan.record_weights.get(), *scan.data, record);
  if (pair == nullptr) return score;
  // The pairs end with column 0, which stops the search. With weights 1.5 for column 2 and 2.0 for
  // column 4, a score of 6 becomes 3 for column 4 and stays 6 for column 3. Weights of 0 or less
  // are not divided by.
  const auto column = static_cast<uint32_t>(std::max(scan.hits.weight_column, 0));
  while (pair->column != column && pair->column != 0) ++pair;
  return pair->column == column && pair->weight > 0 ? score / pair->weight : score;
}

uint32_t RecordScanEncode(RecordScan& scan, std::vector<uint16_t>& values) {
  const size_t before = values.size();
  scan.position_count += HistHitsEncode(scan.hits.columns, values);
  const auto bytes = static_cast<uint32_t>((values.size() - before) * sizeof(uint16_t));
  scan.largest_hit_bytes = std::max(scan.largest_hit_bytes, bytes);
  return bytes;
}

bool RecordScanClose(const RecordScan& scan) {
  const SearchContext& context = scan.root.search;
  // A node's error takes precedence over an interruption. A tolerated interruption counts as
  // success, with the records found so far.
  const SavedError& error = scan.root.error ? scan.root.error : scan.interruption;
  if (!error) return scan.ok;
  const bool is_interruption =
      error.code == ErrorCode::kTimeLimit || error.code == ErrorCode::kInterrupted;
  return (is_interruption && HasSwitch(context, YKS_SWITCH_TOLERATE_INTERRUPT)) || Fail(error);
}

void RecordScanNote(const RecordScan& scan, HistDatabaseRecord& record) {
  // Adds to what the record has and raises its maxima, so a later pass over the same section keeps
  // the figures of earlier ones.
  record.position_count += scan.position_count;
  record.highest_weight = std::max(record.highest_weight, scan.highest_weight);
  record.largest_hit_bytes = std::max(record.largest_hit_bytes, scan.largest_hit_bytes);
  record.largest_hit_size = record.largest_hit_bytes;
  record.is_weighted = record.highest_weight > 0;
  record.flags &= ~kSectionUnweighted;
  if (!record.is_weighted) record.flags |= kSectionUnweighted;
}

std::vector<uint32_t> HistLiveIdsBuild(tagYKS_DATADesc& data) {
  std::vector<uint32_t> set;
  for (size_t written = 1; written > 0;) {
    const size_t size = set.size();
    // Each call goes on after the last id in the set so far. The space added for it is cut back to
    // what was written, and a call that writes nothing ends the loop.
    const RecordId after = size > 0 ? set.back() : kNoRecord;
    set.resize(size + kLiveWordsPerCall);
    uint32_t id_count = 0;
    written = YKF_CompressDBDataIDs(&data, after, &set[size], kLiveWordsPerCall, &id_count);
    set.resize(size + written);
  }
  return set;
}

bool HistIdsDeliver(const SearchContext& context, std::span<const RecordId> ids) {
  const tagYKS_RetrieveDBRec& request = context.plan.request;
  if (request.deliver_ids(request.deliver_argument, context.source.view, context.database.id,
                          ids.data(), static_cast<uint32_t>(ids.size()))) {
    return true;
  }
  // The abort code is set as well as the error, so that whoever looks at the watch also learns of
  // the stop.
  context.plan.watch.abort_code = ErrorCode::kInterrupted;
  return Fail(ErrorCode::kInterrupted);
}

bool HistIdsDeliver(const SearchContext& context, std::span<const HistTriple> triples) {
  std::vector<RecordId> ids;
  for (; !triples.empty(); triples = triples.subspan(ids.size())) {
    // 12000 triples go out as 5460, 5460 and 1080 ids. Without triples the callback is not called.
    ids.resize(std::min(triples.size(), kIdsPerDelivery));
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = triples[i].record;
    if (!HistIdsDeliver(context, ids)) return false;
  }
  return true;
}

}  // namespace kvo
