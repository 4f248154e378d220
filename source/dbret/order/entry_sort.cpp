/*
 * Keeps the best records of a search while it is still finding them. SortWorkBuild makes a
 * SortWork from a request, SortWorkAddEntries offers it the records of one section after another,
 * and SortWorkMerge takes over what another work holds. SortWorkFinish then puts the kept records
 * in order, lists the places of the others if asked and writes the keys to the result's vector.
 * None of these functions locks the work, so threads need one each until they merge. Finishing
 * comes last and happens once, because it moves the list of offered places away.
 */
#include "order/entry_sort.h"

#include <cmath>

#include "order/best_entries.h"
#include "order/sort_vector.h"

namespace kvo {

struct SortWork {
  SortSpec spec;
  SortKeyTable table;
  tagYKS_UserDict user;
  BestEntries best;
  bool writes_vector;
  bool keeps_rest;
  std::vector<uint32_t> offered{};  // the places, when it keeps the rest
  // The greatest absolute weight of all records offered, kept or not: weights of -0.8 and 0.5 give
  // 0.8.
  float highest_weight = 0;
};

namespace {

constexpr int32_t kNoLimitMark = 40;

ColumnSource SourceOf(const tagYKS_UserDict& user, const HistDatabaseRecord& section) {
  return {user.id, user.group, section.view, section.database,
          (section.flags & kSectionPublic) != 0};
}

// Takes the places in `best` out of those offered and leaves the order of the rest alone: 5, 2, 9,
// 7 offered and 9, 2 kept leave 5, 7.
std::vector<uint32_t> PlacesLeftOver(SortWork& work, std::span<const HistTriple> best) {
  if (!work.keeps_rest) return {};
  std::vector<uint32_t> kept;
  for (const HistTriple& triple : best) kept.push_back(triple.place);
  std::sort(kept.begin(), kept.end());
  std::erase_if(work.offered, [&](uint32_t place) {
    return std::binary_search(kept.begin(), kept.end(), place);
  });
  return std::move(work.offered);
}

// Answers the number of files that the result's vector has now.
std::optional<uint16_t> WriteVector(const SortWork& work, const HistHandle& history,
                                    ResultNumber number, uint32_t first_index) {
  const SortVectorPaths paths = SortVectorPathsOf(history, number, history.entry.vector_pair);
  // An early return removes what was written of a new vector. With `first_index` above 0 the files
  // already hold the keys of earlier positions and must stay.
  ScopeExit discard([&] {
    if (first_index > 0) return;
    const ErrorLock lock;
    Y_DeleteFile(paths.table.c_str());
    Y_DeleteFile(paths.data.c_str());
  });
  const std::span<const SortSlot> slots = work.best.heap;
  const size_t key_count = work.spec.keys.size();
  SortVectorWriter writer;
  bool ok =
      history.is_incremental || history.entry.is_incremental
          ? SortVectorLoad(writer, paths, key_count, first_index)
          : SortVectorCreate(writer, paths.table, key_count, static_cast<uint32_t>(slots.size()));
  const uint16_t files = writer.data ? 2 : writer.table ? 1 : history.entry.vector_files;
  for (const SortSlot& slot : slots) ok = ok && SortVectorAppend(writer, slot.entry);
  if (!ok || !SortVectorClose(writer, work.highest_weight)) return std::nullopt;
  discard.Dismiss();
  return files;
}

}  // namespace

std::shared_ptr<SortWork> SortWorkBuild(const tagYKS_SortDBRec& request,
                                        const tagYKS_UserDict& user, bool keeps_rest) {
  tagYKS_SortDBRec checked = request;
  const std::optional<SortSpec> spec = SortSpecParse(checked);
  if (!spec) return nullptr;
  // The heap needs a limit, and at least one key to compare by.
  if (request.top == 0 || spec->keys.empty()) {
    FailAtMark(ErrorCode::kInternal, kNoLimitMark);
    return nullptr;
  }
  return std::make_shared<SortWork>(SortWork{
      *spec, SortKeyTableOf(*spec), user, {.limit = request.top}, request.vector != 0, keeps_rest});
}

bool SortKeysCheck(const tagYKS_SortDBRec& request, const tagYKS_UserDict& user,
                   const HistDatabaseRecord& section, const Watch& watch) {
  tagYKS_SortDBRec checked = request;
  const std::optional<SortSpec> spec = SortSpecParse(checked);
  if (!spec) return false;
  SortKeyTable table = SortKeyTableOf(*spec);
  return SortKeysPrepare(*spec, section, SourceOf(user, section), watch.start_time, table)
      .has_value();
}

bool SortWorkAddEntries(SortWork& work, const HistDatabaseRecord& section,
                        std::span<const HistTriple> triples, Watch& watch) {
  const auto bound = SortKeysPrepare(work.spec, section, SourceOf(work.user, section),
                                     watch.start_time, work.table);
  if (!bound) return false;
  KeyReader reader{*bound, work.table};
  if (!KeyReaderOpen(reader)) return false;

  std::array<RecordId, kBatchRecords> ids;
  while (!triples.empty()) {
    if (MustStop(watch)) return false;
    const auto batch = triples.first(std::min(triples.size(), ids.size()));
    triples = triples.subspan(batch.size());
    float highest = work.highest_weight;
    for (size_t at = 0; at < batch.size(); ++at) {
      ids[at] = batch[at].record;
      highest = std::max(highest, std::fabs(batch[at].weight));
      if (work.keeps_rest) work.offered.push_back(batch[at].place);
    }
    work.highest_weight = highest;
    // The batch index can be 0 here, because the places come from the triples and are not counted
    // from the start of the section.
    if (!KeyReaderLoad(reader, {0, std::span(ids).first(batch.size()), batch})) return false;
    BestEntriesOfferBatch(work.best, reader, [&](size_t at) { return batch[at].place; });
  }
  return true;
}

bool SortWorkMerge(SortWork& work, SortWork& other) {
  // The tables go first, because the slots from `other` are compared under the merged one. With a
  // transitive order, a record that `other` turned away had a full limit of better ones there, so
  // it cannot belong to the merged best.
  SortKeyTableMerge(work.table, other.table);
  for (const SortSlot& slot : other.best.heap) BestEntriesOffer(work.best, work.table, slot);
  work.offered.insert(work.offered.end(), other.offered.begin(), other.offered.end());
  work.highest_weight = std::max(work.highest_weight, other.highest_weight);
  return true;
}

std::optional<SortedEntries> SortWorkFinish(SortWork& work, HistHandle& history,
                                            ResultNumber number, uint32_t first_index) {
  SortedEntries sorted{.by_relevance = work.spec.uses_relevance,
                       .highest_weight = work.highest_weight,
                       .vector_files = first_index > 0 ? history.entry.vector_files : uint16_t{0}};
  // Brings the heap into its final order, in which the loop below and the vector both read it.
  BestEntriesEject(work.best, work.table);
  for (const SortSlot& slot : work.best.heap) {
    const EntryHead head = HeadOf(slot.entry);
    sorted.best.push_back({head.record, head.place, head.weight});
  }
  sorted.rest = PlacesLeftOver(work, sorted.best);
  // With no vector to write or no record kept, the count of files stays as set above: 0 for a new
  // result, the existing count for a later addition.
  if (!work.writes_vector || sorted.best.empty()) return sorted;

  const std::optional<uint16_t> files = WriteVector(work, history, number, first_index);
  if (!files) return std::nullopt;
  sorted.vector_files = *files;
  return sorted;
}

}  // namespace kvo
