// What every form of section does with the records that a query's top node comes to.
#pragma once

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "cache/record_data.h"
#include "history/stored.h"
#include "node/node.h"
#include "rank/doc_hits.h"
#include "store/file.h"

namespace kvo {

struct RecordScan {
  RootQueryContext& root;
  QueryNode& top = *root.tree.top;
  bool ok = true;  // for the nodes
  SavedError interruption{};
  uint32_t seen = 0;

  DataHandle data{};
  DocHitsState hits{};
  std::shared_ptr<CacheWeightHandle> record_weights{};

  bool skips_deleted = false;
  std::vector<uint32_t> live_ids{};  // a set of the kit
  tagHYRANGEWALK live_walk{};

  // Of the records accepted.
  float weight = 0;  // the last one's, final
  float highest_weight = 0;
  uint32_t position_count = 0;
  uint32_t largest_hit_bytes = 0;
};

// The query is prepared and has not moved.
bool RecordScanOpen(RecordScan& scan, Harvest harvest);
// Refuses deleted records from here on; the scan must then go downwards.
void RecordScanSkipDeleted(RecordScan& scan);

inline constexpr uint32_t kRecordsPerPoll = 1024;
bool RecordScanPoll(RecordScan& scan);

// Asked once for each record, with the number of times asked so far, which a tight loop may keep
// apart from the scan. False when the scan has failed or must stop.
inline bool RecordScanGoesOn(RecordScan& scan, uint32_t& seen) {
  return ++seen % kRecordsPerPoll != 0 || RecordScanPoll(scan);
}
inline bool RecordScanGoesOn(RecordScan& scan) { return RecordScanGoesOn(scan, scan.seen); }

// Whether a record is live, where the scan skips deleted records.
bool RecordScanIsLive(RecordScan& scan, RecordId record);
// Divides a score by the record's weight in the column whose division was deferred.
float RecordScanReweight(RecordScan& scan, RecordId record, float score);

// Inline, since it is asked of every record that the top node comes to.
inline bool RecordScanCollect(RecordScan& scan, RecordId record, float floor) {
  if (scan.skips_deleted && !RecordScanIsLive(scan, record)) return false;
  DocHitsState& hits = scan.hits;
  const bool is_final = hits.weight_column == 0;
  if (!DocHitsCollect(hits, is_final ? floor : -1)) return false;
  if (!hits.has_scores) return true;
  scan.weight = is_final ? hits.score : RecordScanReweight(scan, record, hits.score);
  scan.highest_weight = std::max(scan.highest_weight, scan.weight);
  return true;
}

// Whether the top node's record belongs in the result. `floor` is as for DocHitsCollect.
inline bool RecordScanAccepts(RecordScan& scan, RecordId record, float floor = -1) {
  const bool is_plain = !scan.hits.has_scores && !scan.hits.has_hits && !scan.skips_deleted;
  return (is_plain && !scan.top.eval.needs_check) || RecordScanCollect(scan, record, floor);
}

// Appends the hits of the record just accepted, and answers their bytes.
uint32_t RecordScanEncode(RecordScan& scan, std::vector<uint16_t>& values);

// Raises what ended the scan early, unless that is an interruption which the request tolerates.
bool RecordScanClose(const RecordScan& scan);
// Tells the section what the scan has met.
void RecordScanNote(const RecordScan& scan, HistDatabaseRecord& record);

// The ids of a database's live records, as a set of the kit.
std::vector<uint32_t> HistLiveIdsBuild(tagYKS_DATADesc& data);

// Hand ids to the request's callback, which may stop the search.
bool HistIdsDeliver(const SearchContext& context, std::span<const RecordId> ids);
bool HistIdsDeliver(const SearchContext& context, std::span<const HistTriple> triples);

}  // namespace kvo
