/*
 * Keeps for each user a ring of recent results and the request files behind them, so that a
 * request can be read again or changed later. Each public call that touches the ring holds the
 * user's lock until it ends, loads the head from disk, and stores it again if entries changed.
 * Runs of one request share its file, which is deleted once no slot names it. A new file is
 * written before the head, and unused ones are deleted after it.
 */
#include "history/stored_request.h"

#include <algorithm>
#include <functional>

#include "history/backend.h"
#include "history/directory.h"
#include "history/file_image.h"
#include "history/request_file.h"
#include "history/result_files.h"

namespace kvo {
namespace {

// HistVirtSave keeps nothing for a smaller capacity, so HistVirtRingAppend never divides by 0.
constexpr uint16_t kLeastCapacity = 2;

struct VirtHeader {
  uint16_t capacity = 0;
  uint16_t count = 0;
  // Where the next entry goes. In a full ring that is the slot of the oldest.
  uint16_t next_slot = 0;
  uint16_t reserved = 0;
  // Does not fall when entries leave, so a new request file gets a number that no slot has.
  uint32_t highest_request = 0;
};
static_assert(sizeof(VirtHeader) == 12);

struct VirtEntry {
  ResultNumber number = kNoResult;
  ResultNumber current = kNoResult;  // the number of its latest run
  uint32_t request = 0;              // names the file, which all its runs share
  uint32_t request_size = 0;
};
static_assert(sizeof(VirtEntry) == 12);

// A user's ring, under the user's lock.
struct Ring {
  explicit Ring(uint32_t id) : user(HistUserInsert(id)), lock(user->mutex.get()) {}

  // Declared before `lock`, so that the user is still held when the lock is released.
  HistUser user;
  MutexLock lock;
  std::string directory;
  VirtHeader header;
  std::vector<VirtEntry> slots;
};

std::string RequestPath(const Ring& ring, uint32_t request) {
  return ResultFilePath(ring.directory, request, kRequestKind);
}

// A user without a ring has an empty one.
bool RingLoad(Ring& ring) {
  const std::optional<std::string> history = HistDirectory(ring.user->user, false);
  if (!history) return false;
  ring.directory = *history + kRingFolder + history->back();
  const std::string path = ring.directory + kHeadName;
  if (!Y_IsValidFileName(path.c_str())) return true;
  const std::optional<std::string> image = ImageLoad(path);
  if (!image) return false;
  // Of a ring that has been cut, what is left still serves.
  std::string_view rest = *image;
  ImageTake(rest, ring.header);
  // The count is believed only as far as the bytes reach: 5 entries claimed with 30 bytes left
  // give 2.
  ring.slots.resize(std::min<size_t>(ring.header.count, rest.size() / sizeof(VirtEntry)));
  ImageTakeArray(rest, std::span(ring.slots));
  if (ring.header.next_slot > ring.slots.size()) ring.header.next_slot = 0;
  return true;
}

bool RingStore(Ring& ring) {
  ring.header.count = static_cast<uint16_t>(ring.slots.size());
  std::string image;
  ImageAppend(image, ring.header);
  ImageAppendArray(image, std::span(ring.slots));
  return ImageReplace(ring.directory + kHeadName, image);
}

// A number may have been used again, so the newest entry counts.
const VirtEntry* HistVirtLookup(const Ring& ring, ResultNumber number) {
  // Steps back from `next_slot`: with 3 slots and `next_slot` 1 it visits 0, 2 and 1. The pointer
  // returned is into `slots`, so it must not be used after they are moved or resized.
  const size_t count = ring.slots.size();
  for (size_t age = 1; age <= count; ++age) {
    const VirtEntry& entry = ring.slots[(ring.header.next_slot + count - age) % count];
    if (entry.number == number) return &entry;
  }
  return nullptr;
}

const VirtEntry* LoadEntry(Ring& ring, ResultNumber number) {
  if (!RingLoad(ring)) return nullptr;
  const VirtEntry* entry = HistVirtLookup(ring, number);
  if (entry == nullptr) HistNotFoundRaise(number);
  return entry;
}

// Lays the entries out oldest first, and keeps the newest that fit.
void HistVirtRingResize(Ring& ring, uint16_t capacity) {
  std::vector<VirtEntry>& slots = ring.slots;
  if (capacity == ring.header.capacity && slots.size() <= capacity) return;
  // Slots A, B, C, D with `next_slot` 1 become B, C, D, A; a capacity of 3 then leaves C, D, A.
  // `next_slot` becomes 3, which the next append wraps to 0, where the oldest is.
  std::rotate(slots.begin(), slots.begin() + ring.header.next_slot, slots.end());
  if (slots.size() > capacity) slots.erase(slots.begin(), slots.end() - capacity);
  ring.header.capacity = capacity;
  ring.header.next_slot = static_cast<uint16_t>(slots.size());
}

void HistVirtRingAppend(Ring& ring, const VirtEntry& entry) {
  VirtHeader& header = ring.header;
  // Needs the capacity that HistVirtRingResize has set. Slots are added up to it first, and then
  // the oldest is overwritten.
  const size_t slot = header.next_slot % header.capacity;
  if (slot == ring.slots.size()) ring.slots.emplace_back();
  ring.slots[slot] = entry;
  header.next_slot = static_cast<uint16_t>((slot + 1) % header.capacity);
  header.highest_request = std::max(header.highest_request, entry.request);
}

// Makes `entry` the latest run of an earlier result, whose stored request it shares.
void HistVirtRenumber(Ring& ring, const VirtEntry earlier, VirtEntry& entry) {
  entry.request = earlier.request;
  entry.request_size = earlier.request_size;
  // Each run points to the newest: if 5 and 8 share a request and 11 is added, looking up 5 yields
  // 11.
  for (VirtEntry& run : ring.slots) {
    if (run.request == earlier.request) run.current = entry.number;
  }
}

void DeleteUnusedRequests(const Ring& ring, std::span<const VirtEntry> candidates) {
  std::vector<uint32_t> used;
  for (const VirtEntry& entry : ring.slots) used.push_back(entry.request);
  std::sort(used.begin(), used.end());
  const ErrorLock lock;
  for (const VirtEntry& entry : candidates) {
    // A request is kept while any slot uses it, even if the candidate itself has left the ring.
    if (std::binary_search(used.begin(), used.end(), entry.request)) continue;
    Y_DeleteFile(RequestPath(ring, entry.request).c_str());
  }
}

bool WriteNewRequest(const Ring& ring, const tagYKS_RetrieveDBRec& request, VirtEntry& entry) {
  if (!Y_IsValidFilePath(ring.directory.c_str()) && !Y_CreateDir(ring.directory.c_str())) {
    return false;
  }
  entry.request = ring.header.highest_request + 1;
  const auto size = HistDescWrite(RequestPath(ring, entry.request), request, nullptr);
  entry.request_size = size.value_or(0);
  return size.has_value();
}

bool HistVirtSizeUpdate(Ring& ring, const VirtEntry changed, uint32_t size) {
  if (size == changed.request_size) return true;
  // All runs of the request share the file, so each records its new size.
  for (VirtEntry& entry : ring.slots) {
    if (entry.request == changed.request) entry.request_size = size;
  }
  return RingStore(ring);
}

// A result that is not in the ring has no request to change.
bool Resave(uint32_t user, uint32_t result, const tagYKS_ClassDBRec* classification,
            const std::function<void(tagYKS_RetrieveDBRec&)>& change) {
  Ring ring(user);
  if (!RingLoad(ring)) return false;
  const VirtEntry* entry = HistVirtLookup(ring, static_cast<ResultNumber>(result));
  if (entry == nullptr) return true;
  const std::string path = RequestPath(ring, entry->request);
  const std::unique_ptr<StoredRequest> stored = HistDescRead(path);
  if (!stored) return false;
  change(stored->request);
  // Only the classification passed in is written; one that the file held before is not carried
  // over.
  const std::optional<uint32_t> size = HistDescWrite(path, stored->request, classification);
  return size && HistVirtSizeUpdate(ring, *entry, *size);
}

void TakeSort(const tagYKS_SortDBRec& sort, tagYKS_RetrieveDBRec& request) {
  request.sort = sort.sort;
  request.keep_positions = sort.keep_positions;
  request.tolerate_missing = sort.tolerate_missing;
  request.lower_case = sort.lower_case;
  request.vector = sort.vector;
}

}  // namespace

bool HistVirtSave(const tagYKS_RetrieveDBRec& request, uint16_t capacity, ResultNumber number,
                  ResultNumber replaces) {
  if (request.history_mode >= 0 || number == kNoResult || capacity < kLeastCapacity) return true;
  Ring ring(request.user);
  if (!RingLoad(ring)) return false;
  // Serves twice: as the list of files that may have become unused, and to restore the slots if
  // the store fails.
  const std::vector<VirtEntry> before = ring.slots;
  VirtEntry entry{.number = number, .current = number};
  // An earlier result that has left the ring counts as none, and the request is written anew. This
  // comes before the resize, which could move the slot that `earlier` points to.
  if (const VirtEntry* earlier = replaces != kNoResult ? HistVirtLookup(ring, replaces) : nullptr) {
    HistVirtRenumber(ring, *earlier, entry);
  } else if (!WriteNewRequest(ring, request, entry)) {
    return false;
  }
  HistVirtRingResize(ring, capacity);
  HistVirtRingAppend(ring, entry);
  if (RingStore(ring)) {
    DeleteUnusedRequests(ring, before);
    return true;
  }
  // With the old slots back, a newly written request is unused and is deleted, while one shared
  // with an earlier run is still named and stays.
  ring.slots = before;
  DeleteUnusedRequests(ring, {&entry, 1});
  return false;
}

ResultNumber HistVirtCheck(uint32_t user, ResultNumber number) {
  Ring ring(user);
  const VirtEntry* entry = LoadEntry(ring, number);
  return entry != nullptr ? entry->current : kNoResult;
}

std::unique_ptr<StoredRequest> HistVirtResume(uint32_t user, ResultNumber number,
                                              ResultNumber& current) {
  Ring ring(user);
  const VirtEntry* entry = LoadEntry(ring, number);
  if (entry == nullptr) return nullptr;
  current = entry->current;
  std::unique_ptr<StoredRequest> stored = HistDescRead(RequestPath(ring, entry->request));
  if (!stored) return nullptr;
  // Whatever the file says, a run goes into the history that it was read from.
  stored->request.user = user;
  if (stored->classification) {
    stored->classification->user = user;
    stored->classification->result = current;
  }
  return stored;
}

bool HistVirtResave(const tagYKS_SortDBRec& sort) {
  return Resave(sort.user, sort.result, nullptr, [&](tagYKS_RetrieveDBRec& request) {
    TakeSort(sort, request);
    request.sort_limit = sort.sort_limit;
    request.top = sort.top;
    request.collation = sort.collation;
  });
}

bool HistVirtResave(const tagYKS_ClassDBRec& classification) {
  // The empty sort resets the fields that TakeSort copies; the sort limit, `top` and the collation
  // stay as stored.
  return Resave(classification.user, classification.result, &classification,
                [](tagYKS_RetrieveDBRec& request) { TakeSort({}, request); });
}

}  // namespace kvo
