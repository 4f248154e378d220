// Sorting records as a search finds them. The history calls back into this to finish such a sort
// when it commits, and to order what an incremental result finds later.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/watch.h"
#include "history/rethistkit.h"

namespace kvo {

struct SortWork;

// Whether a checked request wants the highest weights first and looks at nothing else.
bool SortIsByRelevanceAlone(const tagYKS_SortDBRec& request);

// A sort that keeps the best `request.top` records. With `keeps_rest` it also lists the others,
// for which no two records may have the same place.
std::shared_ptr<SortWork> SortWorkBuild(const tagYKS_SortDBRec& request,
                                        const tagYKS_UserDict& user, bool keeps_rest);
// Binds the keys to a section as offering its records would, and reads none of them: a search
// whose sort waits for the reading refuses at once what that sort would refuse.
bool SortKeysCheck(const tagYKS_SortDBRec& request, const tagYKS_UserDict& user,
                   const HistDatabaseRecord& section, const Watch& watch);
// Offers records of one section. Each keeps its `place`, whatever the caller means by that. Equal
// keys fall to the higher record id, and then to the section with the lower sequence number.
bool SortWorkAddEntries(SortWork& work, const HistDatabaseRecord& section,
                        std::span<const HistTriple> triples, Watch& watch);
// Offers all that `other` holds.
bool SortWorkMerge(SortWork& work, SortWork& other);

struct SortedEntries {
  std::vector<HistTriple> best;  // in order
  std::vector<uint32_t> rest;    // the places of the others, as they were offered
  bool by_relevance = false;
  float highest_weight = 0;
  uint16_t vector_files = 0;
};

// Ends the sort, and writes the keys as result `number`'s vector when the request asks for that.
// For an incremental result they are added to its vector, for the positions from `first_index` on.
std::optional<SortedEntries> SortWorkFinish(SortWork& work, HistHandle& history,
                                            ResultNumber number, uint32_t first_index);

}  // namespace kvo
