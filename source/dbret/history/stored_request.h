// Requests kept with their results ("%lu.DESC"), and the ring of those that can be run again.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ids.h"
#include "kvosearch.h"

namespace kvo {

// A request read back, with what its pointers point to.
struct StoredRequest {
  tagYKS_RetrieveDBRec request{};
  std::optional<tagYKS_ClassDBRec> classification;
  std::vector<RequestDatabaseEntry> databases;
  std::deque<std::string> texts;
};

// Notes a result of negative history mode in a ring of `capacity`; any other is left alone.
// `replaces` is the result of which it is a new run, if any.
bool HistVirtSave(const tagYKS_RetrieveDBRec& request, uint16_t capacity, ResultNumber number,
                  ResultNumber replaces);
// The number of the result's latest run.
ResultNumber HistVirtCheck(uint32_t user, ResultNumber number);
// Its request, and in `current` that number.
std::unique_ptr<StoredRequest> HistVirtResume(uint32_t user, ResultNumber number,
                                              ResultNumber& current);
// Makes the next run sort, or classify, as this request does.
bool HistVirtResave(const tagYKS_SortDBRec& sort);
bool HistVirtResave(const tagYKS_ClassDBRec& classification);

}  // namespace kvo
