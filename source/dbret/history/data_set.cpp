// A section of all the records that its database had, as runs of ids.
#include <algorithm>

#include "history/handle_state.h"
#include "history/scan.h"
#include "history/section_build.h"
#include "history/section_form.h"

namespace kvo {

// The structured binding in HistDataCursorRead takes these fields by position, so their order
// matters. `next_index` is the index at which `walk` stands, which lets a read that goes on from
// there do without a seek.
struct DataSetReader {
  std::vector<uint32_t> set;
  tagHYRANGEWALK walk{};
  uint32_t next_index = 0;
};

namespace {

// The set is stored in pieces of so many words, each followed by the number of its ids.
constexpr size_t kRunWords = 2048;
constexpr size_t kIdsPerDelivery = 65536;

// The ids that the word at `at` adds to those before it.
uint32_t IdsOfWord(std::span<const uint32_t> set, size_t at) {
  // A zero joins its neighbours into a range. In 5, 0, 9 the words count 1, 0 and 9 - 5 = 4, five
  // ids in all.
  if (set[at] == 0) return 0;
  return at >= 2 && set[at - 1] == 0 ? set[at] - set[at - 2] : 1;
}

// The counting looks at the whole set, not at the piece, so a range cut by a piece's end still
// counts right. 3000 words become 2048 and a count, then 952 and a count. `id_count` is added to,
// so it must start at 0.
std::vector<uint32_t> RunsOfSet(std::span<const uint32_t> set, uint32_t& id_count) {
  std::vector<uint32_t> runs;
  for (size_t begin = 0; begin < set.size(); begin += kRunWords) {
    uint32_t count = 0;
    for (size_t at = begin; at < std::min(begin + kRunWords, set.size()); ++at) {
      runs.push_back(set[at]);
      count += IdsOfWord(set, at);
    }
    runs.push_back(count);
    id_count += count;
  }
  return runs;
}

std::vector<uint32_t> SetOfRuns(std::span<const uint32_t> runs) {
  std::vector<uint32_t> set;
  // The last word is a count wherever it falls, because the last piece may be short. The test
  // inside drops the counts of the full pieces, at 2048, 4097 and so on.
  for (size_t at = 0; at + 1 < runs.size(); ++at) {
    if (at % (kRunWords + 1) != kRunWords) set.push_back(runs[at]);
  }
  return set;
}

// Whether it is a well-formed ascending set of so many ids.
bool IsSetOf(std::span<const uint32_t> set, uint32_t id_count) {
  RecordId last = kNoRecord;
  uint32_t count = 0;
  for (size_t at = 0; at < set.size(); ++at) {
    if (set[at] == 0) {
      // A zero needs a lone id before it and an id after it, so 5, 0, 9, 0, 12 is refused: 9
      // already ends a range.
      const bool follows_single = at > 0 && set[at - 1] != 0 && (at < 2 || set[at - 2] != 0);
      if (!follows_single || at + 1 == set.size()) return false;
    } else if (std::exchange(last, set[at]) >= set[at]) {
      return false;
    }
    count += IdsOfWord(set, at);
  }
  return count == id_count;
}

bool HistDataIdsDeliver(const SearchContext& context, std::span<const uint32_t> set) {
  std::vector<RecordId> ids;
  tagHYRANGEWALK walk{};
  for (RecordId id; (id = Y_GetNextRangeNo(set.data(), set.size(), &walk)) != kNoRecord;) {
    ids.push_back(id);
    if (ids.size() < kIdsPerDelivery) continue;
    if (QueryCheckInterrupt(context) || !HistIdsDeliver(context, ids)) return false;
    ids.clear();
  }
  return ids.empty() || HistIdsDeliver(context, ids);
}

bool LoadSet(HistCursor& cursor, std::vector<uint32_t>& set) {
  const HistDatabaseRecord& record = cursor.record;
  const File& file = cursor.state->file;
  if (!HistCursorOpen(cursor)) return false;
  if (record.flags & kSectionDataRuns) {
    std::vector<uint32_t> runs;
    if (!FileReadVector(file, record.ids_offset, record.run_words, runs)) return false;
    set = SetOfRuns(runs);
  } else if (record.flags & kSectionDataWalk) {
    const DataHandle data(YKF_OpenDBData(record.database));
    if (!data) return false;
    set = HistLiveIdsBuild(*data);
  }
  // With neither flag the set stays empty, which passes only for a section of 0 records. Ids
  // walked afresh from the database must still match the stored count.
  return IsSetOf(set, record.hit_count) || HistDamaged(file);
}

bool HistDataCursorRead(HistCursor& cursor, uint32_t index, std::span<RecordId> ids) {
  if (!cursor.state->data_set) {
    auto loaded = std::make_shared<DataSetReader>();
    if (!LoadSet(cursor, loaded->set)) return false;
    // Kept only once the set has loaded and matched, so a failed load is tried again on the next
    // read.
    cursor.state->data_set = std::move(loaded);
  }
  auto& [set, walk, next_index] = *cursor.state->data_set;
  size_t done = 0;
  if (index != next_index) ids[done++] = Y_SeekRangeNo(set.data(), set.size(), index, &walk);
  while (done < ids.size()) ids[done++] = Y_GetNextRangeNo(set.data(), set.size(), &walk);
  next_index = index + static_cast<uint32_t>(done);
  return true;
}

}  // namespace

constinit const SectionForm kDataSetForm{.read_ids = HistDataCursorRead};

bool HistDataSetCompress(const SearchContext& context, HistDatabaseRecord& record,
                         const File& file) {
  const DataHandle data(YKF_OpenDBData(context.database.id));
  if (!data) return false;
  const std::vector<uint32_t> set = HistLiveIdsBuild(*data);
  // Made even when there is no file, since this is what counts the ids into `hit_count`.
  const std::vector<uint32_t> runs = RunsOfSet(set, record.hit_count);
  record.flags |= kSectionNotPlain | kSectionUnweighted;
  if (!file) return HistDataIdsDeliver(context, set);

  record.flags |= kSectionDataRuns;
  if (runs.empty()) return true;
  const std::optional<uint32_t> offset = FileAppend(file, std::span(runs));
  record.ids_offset = offset.value_or(0);
  record.run_words = static_cast<uint32_t>(runs.size());
  return offset.has_value();
}

}  // namespace kvo
