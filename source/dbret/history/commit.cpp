// Making a result that has been built one of the history's.
#include <algorithm>
#include <bitset>

#include "history/backend.h"
#include "history/handle_state.h"
#include "history/result_files.h"
#include "history/step.h"
#include "order/entry_sort.h"

namespace kvo {
namespace {

// Leaves every section that is not void, also one that found nothing, in stored order.
void SettleSections(std::vector<HistDatabaseRecord>& sections, bool is_incremental) {
  // With is_incremental set, the sections keep the order they already stand in.
  std::erase_if(sections, [](const auto& section) { return section.database == 0; });
  if (!is_incremental) {
    std::sort(sections.begin(), sections.end(),
              [](const auto& a, const auto& b) { return a.sequence < b.sequence; });
  }
}

// Fills the entry from the built sections and appends their records to the step file.
// HistSortCommit relies on this having run first: it reads the settled sections and overrides the
// totals set here.
bool HistRecordsCommit(HistHandle& handle, HistEntry& entry) {
  HistBuildState& build = handle.state->build;
  for (const HistDatabaseRecord& section : build.sections) {
    // Taken before the void sections are dropped, so their numbers count as well: with sections 1,
    // 2 and a void 3, highest_section becomes 3 although two records are written.
    entry.highest_section = std::max(entry.highest_section, section.section);
    entry.highest_sequence = std::max(entry.highest_sequence, section.sequence);
  }
  SettleSections(build.sections, handle.is_incremental);
  entry.is_incremental = handle.is_incremental;
  entry.sort_limit = build.progress.sort_limit;
  entry.has_sort = entry.sort_limit != 0;
  if (!HistRecordsSum(build.sections, entry)) return false;
  entry.delivered_count = entry.hit_total;
  const std::optional<uint32_t> offset = FileAppend(handle.state->step, std::span(build.sections));
  entry.records_offset = offset.value_or(0);
  return offset.has_value();
}

// The result is then the records that the sort kept, and no others.
bool HistSortCommit(HistHandle& handle, HistEntry& entry) {
  // Moving the work out leaves the handle without a pending sort, whatever happens below.
  const std::shared_ptr<SortWork> work = std::move(handle.pending_sort);
  if (!work) return true;
  // SortWorkFinish is given the handle, so the entry as filled so far has to stand in it first.
  handle.entry = entry;
  std::optional<SortedEntries> sorted = SortWorkFinish(*work, handle, entry.number, 0);
  if (!sorted) return false;
  entry.vector_files = sorted->vector_files;
  entry.sorted_by_relevance = sorted->by_relevance;

  // A source that failed after one of its databases was offered to the sort has no section.
  std::vector<bool> has_section(UINT16_MAX + 1);
  // A triple's place is the sequence of its section. If sections 1 and 3 are left, a triple with
  // place 2 is dropped.
  for (const auto& section : handle.state->build.sections) has_section[section.sequence] = true;
  std::erase_if(sorted->best, [&](const HistTriple& triple) { return !has_section[triple.place]; });
  if (sorted->best.empty()) return true;

  // The triples go into the same step file, after the section records; the entry finds each block
  // by its own offset.
  const std::optional<uint32_t> offset = FileAppend(handle.state->step, std::span(sorted->best));
  if (!offset) return false;
  entry.triples_offset = *offset;
  entry.hit_total = entry.delivered_count = static_cast<uint32_t>(sorted->best.size());
  entry.highest_weight = std::max(entry.highest_weight, sorted->highest_weight);
  return true;
}

// Requests may commit in another order than they took their numbers in.
void AdvanceNumber(HistHeadHeader& header, ResultNumber number, bool keeps_number) {
  // The difference is read as signed 16 bits, so the order holds across the wrap. With next_number
  // 5, number 3 gives -2 and is overtaken; with next_number 65535, number 2 gives 3 and is ahead.
  const bool is_overtaken = static_cast<int16_t>(number - header.next_number) < 0;
  if (is_overtaken) return;
  // A number that is not kept becomes the next one again, marked kHandedBack, so that the
  // following result can take it.
  header.next_number = keeps_number ? NumberAfter(number) : number;
  header.reuse = keeps_number ? NumberReuse::kFresh : NumberReuse::kHandedBack;
}

// The list without the entry of `number`, and without the first copy of an entry that a dying
// process left in it twice.
std::vector<HistEntry> OtherEntries(std::span<const HistEntry> entries, ResultNumber number) {
  std::bitset<UINT16_MAX + 1> is_seen;
  // Marking these two beforehand drops entries without a number and those of the number being
  // replaced.
  is_seen.set(kNoResult).set(number);
  std::vector<HistEntry> others;
  others.reserve(entries.size() + 1);
  // Walking from the end keeps the last copy: 4, 7, 4 yields 4, 7 and is then reversed to 7, 4.
  for (size_t i = entries.size(); i-- > 0;) {
    if (!is_seen[entries[i].number]) others.push_back(entries[i]);
    is_seen.set(entries[i].number);
  }
  std::reverse(others.begin(), others.end());
  return others;
}

// Takes out the entries beyond the newest `keep`, except those whose requests are still running.
std::vector<HistEntry> HistEvictOldest(std::vector<HistEntry>& entries, size_t keep,
                                       const HistUserNode& user) {
  // Of 10 entries with a keep of 3, the first 7 may go. A keep of the size or more leaves nothing
  // to evict.
  const auto old_end = entries.end() - static_cast<ptrdiff_t>(std::min(keep, entries.size()));
  const auto is_idle = [&](const HistEntry& entry) {
    return !HistNumberIsReserved(user, entry.number);
  };
  std::vector<HistEntry> evicted;
  // Copied before remove_if, which leaves unspecified values behind the entries it keeps. Entries
  // with a reserved number stay, so the list can remain longer than keep.
  std::copy_if(entries.begin(), old_end, std::back_inserter(evicted), is_idle);
  entries.erase(std::remove_if(entries.begin(), old_end, is_idle), old_end);
  return evicted;
}

// Call this only once the list without these entries has been stored; otherwise a listed result
// could lose its files.
void ForgetResults(const HistHandle& handle, std::span<const HistEntry> evicted) {
  for (const HistEntry& old : evicted) {
    HistOpenResultEnd(*handle.state->user, old.number);
    HistResultFilesDelete(handle.directory, old);
  }
}

}  // namespace

// The second eviction, which trims the list to its final length. It needs the build.keep that
// HistEntryCommit sets, and does nothing when the new number is not listed.
void HistEvictForCommitted(HistHandle& handle) {
  const ErrorLock lock;
  HistList list(*handle.state->user, handle.directory);
  const auto before = HistBackendOpen(list) ? HistListEntries(list) : std::nullopt;
  if (!before || list.ops == nullptr) return;
  const ResultNumber number = handle.new_number;
  const bool is_listed = std::any_of(before->begin(), before->end(), [&](const HistEntry& entry) {
    return entry.number == number;
  });
  if (!is_listed) return;
  // The result itself is among the newest, and is not evicted while its number is reserved.
  std::vector<HistEntry> entries = *before;
  const std::vector<HistEntry> evicted =
      HistEvictOldest(entries, handle.state->build.keep + 1, list.user);
  std::vector<ResultNumber> numbers;
  for (const HistEntry& old : evicted) numbers.push_back(old.number);
  if (!numbers.empty() && list.ops->remove_entries(list, numbers)) ForgetResults(handle, evicted);
}

bool HistEntryCommit(HistHandle& handle, HistEntry entry, int32_t mode, tagYKS_RETReport& report) {
  HistBuildState& build = handle.state->build;
  const ResultNumber number = handle.new_number;
  entry.number = number;
  entry.is_committed = true;
  entry.is_provisional = mode < 0;
  // A result built under another stem than its number has yet to take over the names;
  // HistListTakeOver does that below, once the entry is listed.
  entry.takeover = build.stem == number ? Takeover::kDone : Takeover::kOldFilesRemain;

  HistList list(*handle.state->user, handle.directory);
  const auto before = HistBackendOpen(list) ? HistListEntries(list) : std::nullopt;
  if (!before) return false;
  if (list.ops == nullptr || list.user.removals != build.removals) {
    return Fail(ErrorCode::kNoHistory, handle.directory);
  }
  // Copied before the header is changed, since HistListStore needs the old header and entries to
  // put back after a failed write.
  const HistListImage listed_before{list.header, *before};
  list.header.user_record = handle.header.user_record;
  AdvanceNumber(list.header, number, mode != 0);
  std::vector<HistEntry> entries = OtherEntries(*before, number);
  const uint16_t history = list.header.user_record.history;
  build.keep = history - (mode != 0 ? 1u : 0u);
  // Evicts down to history before the new entry is added, so one more than that is listed for now.
  // With a history of 10 that makes 11; a mode other than 0 sets keep to 9, and
  // HistEvictForCommitted later trims to 10.
  const std::vector<HistEntry> evicted = HistEvictOldest(entries, history, list.user);
  entries.push_back(entry);
  if (!HistListStore(list, listed_before, entries)) return false;

  build.is_committed = true;
  ForgetResults(handle, evicted);
  HistOpenResultEnd(list.user, number);
  // Searched in the old list, as OtherEntries has already left the replaced entry out of the new
  // one. The search runs backwards because the last copy is the whole one.
  const auto replaced = std::find_if(before->rbegin(), before->rend(),
                                     [&](const HistEntry& old) { return old.number == number; });
  HistListedEntry listed{entries.size() - 1, entry};
  // The entry is listed by now, so a failed takeover must not simply return: leaving before
  // Dismiss discards the result.
  ScopeExit discard([&] { HistResultDiscard(handle.user, number); });
  if (!HistListTakeOver(list, listed, replaced != before->rend() ? &*replaced : nullptr)) {
    return false;
  }
  discard.Dismiss();

  handle.header = list.header;
  handle.entry = listed.entry;
  report.result = number;
  // Counts what is left after the later eviction: with 11 entries listed and a keep of 9, it
  // reports 10.
  report.history_count = std::min<uint32_t>(list.header.entry_count, build.keep + 1);
  report.ordered = entry.delivered_count;
  return true;
}

bool HistResultCommit(HistHandle& handle, tagYKS_RETReport& report, int32_t mode, uint32_t limit) {
  if (!HistHandleIsSound(handle) || !HistStepCreate(handle)) return false;
  HistEntry entry{.number = handle.new_number};
  if (handle.state->build.terms) {
    if (!HistTermsCommit(handle, entry)) return false;
    report.hits = entry.hit_total;
  } else {
    if (!HistRecordsCommit(handle, entry) || !HistSortCommit(handle, entry)) return false;
    // Compared after the sort, which may have lowered hit_total to the number of records it kept.
    entry.is_complete = entry.hit_total <= limit;
  }
  // The step file is closed before the entry is listed, so a failed close leaves the list
  // untouched.
  return FileClose(handle.state->step) && HistEntryCommit(handle, entry, mode, report);
}

}  // namespace kvo
