// The structures of the history's files, exactly as they are stored. Offsets are into the file that
// a comment names; a word that would be a pointer holds 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ids.h"
#include "kvokernel.h"

namespace kvo {

// One record of a result.
struct HistTriple {
  RecordId record = kNoRecord;
  // In a section, where its hits start among the hit values; in a result's triple table, the
  // sequence number of its database.
  uint32_t place = 0;
  float weight = 0;
};
static_assert(sizeof(HistTriple) == 12);

enum class NumberReuse : int32_t {
  kFresh = 0,
  kHandedBack = 1,  // the next number may still have files
};

// The start of "HEAD".
struct HistHeadHeader {
  uint32_t user = 0;
  tagYKS_UserDict user_record{};
  uint16_t entry_count = 0;
  ResultNumber next_number = kNoResult;
  NumberReuse reuse = NumberReuse::kFresh;
  uint32_t reserved = 0;
};
static_assert(sizeof(HistHeadHeader) == 72);
static_assert(offsetof(HistHeadHeader, user_record.history) == 24);

// Values of `order_offset` that are no offset.
inline constexpr uint32_t kStoredOrder = 0;
inline constexpr uint32_t kReversedOrder = 0xFFFFFFFF;

// A result that replaces another is built under other file names, and takes over the proper ones
// once it is listed. Whoever finds that unfinished finishes it.
enum class Takeover : uint16_t { kDone = 0, kOldFilesRemain = 1, kMovingFiles = 2 };

// One result in "HEAD". Its offsets are into its "%u.STEP".
struct HistEntry {
  ResultNumber number = kNoResult;
  uint16_t padding = 0;
  uint32_t is_provisional = 0;  // its request is kept, to be run again
  uint16_t record_count = 0;    // of HistDatabaseRecord; a word result has none
  Takeover takeover = Takeover::kDone;
  uint32_t records_offset = 0;
  uint32_t order_offset = kStoredOrder;  // stored positions in delivered order; or the term index
  uint32_t triples_offset = 0;           // the best records of a sort during the search
  uint32_t triples_state = 0;            // 0: they are in the order of that sort
  uint32_t hit_total = 0;
  uint32_t delivered_count = 0;
  uint32_t id_area_offset = 0;  // where the last order was written
  uint32_t is_committed = 0;
  uint16_t highest_section = 0;
  uint16_t highest_sequence = 0;
  uint32_t sorted_by_relevance = 0;
  uint32_t relevance_tracking = 0;
  uint32_t weights_computed = 0;  // every section has weights, or they have been made since
  // Every section carries the form bits of its kind: one with weights is no list of triples, and
  // one without is marked unweighted or is no such list.
  uint32_t has_form_flags = 0;
  float highest_weight = 0;
  uint32_t is_complete = 0;   // within the result limit, so it may be sorted
  uint16_t vector_files = 0;  // 0, 1 or 2
  // Which of the two sets of names its vector files have: a new vector is written under the
  // other, so that storing the entry gives the result its new order and its new keys together.
  uint16_t vector_pair = 0;
  uint32_t reverses_when_incomplete = 0;
  uint32_t largest_hit_size = 0;
  uint32_t largest_hit_bytes = 0;
  int32_t word_charset = 0;  // of a word result
  uint32_t term_bytes = 0;   // the term strings of all its sections
  uint32_t term_count = 0;
  uint32_t term_groups = 0;
  uint32_t is_incremental = 0;
  uint32_t is_exhausted = 0;  // this and the next five: of an incremental result
  uint32_t has_sort = 0;
  uint32_t evaluated_count = 0;
  uint32_t sorted_count = 0;
  uint32_t estimated_total = 0;
  uint32_t sort_limit = 0;
  uint32_t reserved = 0;
  uint32_t link = 0;
};
static_assert(sizeof(HistEntry) == 140);

// Bits of a section's `flags`. Without kSectionNotPlain it is a list of triples.
inline constexpr uint32_t kSectionPublic = 1;  // every column of its source may be read
inline constexpr uint32_t kSectionUnweighted = 2;
inline constexpr uint32_t kSectionNotPlain = 4;
inline constexpr uint32_t kSectionDataWalk = 8;      // all records, read from the kernel again
inline constexpr uint32_t kSectionDataRuns = 16;     // all records, as runs of ids
inline constexpr uint32_t kSectionIndexObject = 32;  // one word's records, in pages made on demand
inline constexpr uint32_t kSectionMaterialised = 64;

enum class SectionStage : uint32_t { kNew = 0, kEstimated = 1, kEvaluated = 2 };

inline constexpr uint32_t kLeastHitBytes = 1024;

// One database's part of a result: at the start of its "%u.SECT_%u", into which its offsets point,
// and again in "%u.STEP".
struct HistDatabaseRecord {
  uint32_t database = 0;  // 0: void
  uint32_t view = 0;
  uint32_t flags = 0;
  tagYKS_WordParseEnv parse{};
  uint32_t hit_count = 0;
  uint32_t position_count = 0;
  uint32_t triple_count = 0;  // fewer than the hits when only the best were kept
  int32_t weight_column = 0;  // 0: the stored weights are final
  uint16_t section = 0;
  uint16_t sequence = 0;  // its database's place in the request, from 1
  uint32_t index_record_offset = 0;
  uint32_t ids_offset = 0;  // triples, page table or id runs
  uint32_t run_words = 0;
  uint32_t hit_values_offset = 0;
  uint32_t hit_sizes_offset = 0;
  uint32_t largest_hit_size = kLeastHitBytes;
  uint32_t largest_hit_bytes = kLeastHitBytes;
  float highest_weight = 0;
  float weight_factor = 1;
  uint32_t terms_offset = 0;
  uint32_t term_bytes = 0;
  uint16_t term_count = 0;
  uint16_t term_groups = 0;
  uint32_t is_weighted = 0;
  // The rest: of an incremental section.
  uint32_t directory_offset = 0;
  RecordId highest_record = kNoRecord;
  RecordId resume_below = kNoRecord;
  SectionStage stage = SectionStage::kNew;
  uint32_t database_records = 0;
  uint32_t counted_hits = 0;
  uint32_t estimated_hits = 0;
  uint32_t least_to_collect = 0;
  uint32_t sort_limit = 0;
  uint32_t link = 0;
};
static_assert(sizeof(HistDatabaseRecord) == 188);

// What an index object knows of its word, and how far its pages have been made.
struct HistIndexRecord {
  uint32_t size = sizeof(HistIndexRecord);
  uint32_t reset_pending = 0;  // the pages are to be made anew
  uint32_t bare_size = 0;      // of the section before its first page
  uint32_t database = 0;
  uint32_t build_stamp = 0;
  uint32_t column = 0;
  uint32_t unit_kind = 0;
  uint32_t case_sensitive = 0;
  char column_name[128] = {};
  char word[512] = {};
  uint32_t node_limit = 0;  // the depth limit of the query, under which the word is compiled again
  RecordId front_record = kNoRecord;  // the last of the `front_count` records that have pages
  uint32_t front_count = 0;
  RecordId back_record = kNoRecord;  // the first of those from `window_end` on, which have too
  uint32_t window_end = 0;
  uint32_t stores_hits = 0;
  uint32_t largest_hit_size = 0;
  uint32_t largest_hit_bytes = 0;
  uint32_t term_weight = 0;  // the word's "/n", by which its pages are scored
  // The words of the request on which a score depends.
  uint32_t ranking_mode = 0;
  uint32_t term_rarity = 0;
  uint32_t position_power = 0;
  uint32_t coverage = 0;
  uint32_t switches = 0;
};
static_assert(sizeof(HistIndexRecord) == 728);
static_assert(offsetof(HistIndexRecord, node_limit) == 672);
static_assert(offsetof(HistIndexRecord, term_weight) == 704);

// What one pass of an incremental search found.
struct HistSegmentEntry {
  uint32_t own_offset = 0;
  uint32_t reserved = 0;
  uint32_t triple_count = 0;
  uint32_t triples_offset = 0;
  uint32_t hit_values_offset = 0;  // 0: it keeps no hits
  uint32_t hit_sizes_offset = 0;
};

inline constexpr uint32_t kSegmentsPerBlock = 170;

struct HistSegmentBlock {
  uint32_t next_offset = 0;
  uint32_t count = 0;
  HistSegmentEntry entries[kSegmentsPerBlock] = {};
};
static_assert(sizeof(HistSegmentBlock) == 4088);

}  // namespace kvo
