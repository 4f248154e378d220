// What a handle holds for the history's own use.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history/rethistkit.h"
#include "history/users.h"

namespace kvo {

// The words of a result of words so far.
struct HistTermsState {
  int32_t charset = 0;
  uint32_t limit = 0;
  uint32_t count = 0;
  uint32_t next_offset = 0;
  std::string index;  // as it will be stored
};

// What the databases of an incremental request have found, which steers the search of the next.
struct HistProgress {
  bool request_is_saved = false;
  uint32_t sort_limit = 0;
  uint32_t hits = 0;
  uint32_t last_completeness = 0;
  uint32_t complete_count = 0;  // records with all the words of a LIKE text
  uint32_t together_count = 0;  // those in which they stand together
  double hits_per_record = 0;
};

// The records that a sort during the search kept, in stored order.
struct HistTripleTable {
  std::vector<HistTriple> triples;
  std::vector<uint32_t> ranking;  // their stored positions in the order of that sort
};

struct HistBuildState {
  uint32_t stem = 0;  // of its files
  uint32_t removals = 0;
  bool is_committed = false;
  uint32_t keep = 0;  // of the other results, once the request that it answers has succeeded
  std::vector<HistDatabaseRecord> sections;
  std::optional<HistTermsState> terms;
  HistProgress progress;
};

enum class OrderChange : uint8_t { kNone, kListed, kStored, kReversed };

struct HistReadState {
  std::shared_ptr<HistOpenResult> result;
  uint32_t version = 0;  // of the result, when `stored_entry` was read
  HistEntry stored_entry;
  std::vector<HistDatabaseRecord> records;  // once loaded; they stay in place
  bool has_records = false;
  std::optional<HistTripleTable> table;

  OrderChange order_change = OrderChange::kNone;
  std::vector<uint32_t> new_order;

  File hits_file;  // the section that hits were last read from
  uint16_t hits_section = 0;
  std::vector<uint16_t> hit_values;
};

struct HistHandleState {
  HistUser user;
  SavedError error;
  File step;
  HistBuildState build;
  HistReadState read;
};

// Raises the handle's first error again, if it has one.
bool HistHandleIsSound(HistHandle& handle);

// ---- The result being built ----

// Creates its "%u.STEP", unless that is open.
bool HistStepCreate(HistHandle& handle);
// Writes the index of its words.
bool HistTermsCommit(HistHandle& handle, HistEntry& entry);
// Lists it as `entry`, its files being complete, and tells the report. Old results make room for
// it only when the handle ends, so that a request that fails after its commit evicts nothing.
bool HistEntryCommit(HistHandle& handle, HistEntry entry, int32_t mode, tagYKS_RETReport& report);
// Evicts what the committed result has no room for, unless the result was taken back. The user's
// lock is held.
void HistEvictForCommitted(HistHandle& handle);

// ---- The result that the handle is open on ----

// These fail with kNoSuchResult once it has been evicted or replaced. What is open stays readable.
File HistFileOpen(HistHandle& handle, std::string_view kind, int32_t mode);
File HistSectOpen(HistHandle& handle, const HistDatabaseRecord& section, int32_t mode);
bool HistStepOpen(HistHandle& handle);

// Both want the result's lock held. The first reads what other handles have changed.
bool HistEntryRefresh(HistHandle& handle);
bool HistEntryStore(HistHandle& handle, const HistEntry& entry);

// Fails with kDamagedResult and the file's name.
bool HistDamaged(const File& file);

// Result numbers run from 65535 on to 1.
inline ResultNumber NumberAfter(ResultNumber number) {
  return number == UINT16_MAX ? ResultNumber{1} : static_cast<ResultNumber>(number + 1);
}

}  // namespace kvo
