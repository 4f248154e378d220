// What the requests of one user share within the process.
//
// Locks are taken in this order: a result's, its user's, that of the table of users.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/guards.h"
#include "history/stored.h"

namespace kvo {

// Shared by the handles that are open on one result.
struct HistOpenResult {
  ResultNumber number = kNoResult;
  Mutex mutex;
  uint32_t version = 0;  // counts the changes of its entry, which hold this lock and the user's
  bool is_gone = false;  // evicted or replaced: its file names are not its own. The user's lock
};

// The list of results of a user whom the memory back-end serves.
struct HistMemList {
  HistHeadHeader header;
  std::vector<HistEntry> entries;  // oldest first
  std::string directory;
};

struct HistUserNode {
  uint32_t user = 0;
  uint32_t references = 0;  // under the table's lock
  Mutex mutex;              // over the rest, and over the user's list wherever that is kept

  std::optional<HistMemList> memory_list;
  std::vector<ResultNumber> reserved_numbers;  // by requests that are still running
  std::vector<std::weak_ptr<HistOpenResult>> open_results;
  uint32_t removals = 0;  // of the whole history
};

void HistUserRelease(HistUserNode* node);
using HistUser = Owned<HistUserNode, HistUserRelease>;

// Finds or makes the user's node, which lasts while it is referred to or has a list.
HistUser HistUserInsert(uint32_t user);
std::vector<HistUser> HistUsersAll();

// Answers true the first time that it is asked of a user in the process.
bool HistUserIsFirstOpen(uint32_t user);

// Whether the memory back-end is on and has room for another user.
bool HistMemTakesUsers();

// The rest want the user's lock held.

void HistMemResize(HistMemList& list, size_t entry_count);
// Forgets what the process knows of the user's results: handles open on them find them gone.
void HistUserForget(HistUserNode& node);
// Drops the user's list from memory too.
void HistMemRemoveUser(HistUserNode& node);

std::shared_ptr<HistOpenResult> HistOpenResultJoin(HistUserNode& node, ResultNumber number);
void HistOpenResultEnd(HistUserNode& node, ResultNumber number);
bool HistNumberIsReserved(const HistUserNode& node, ResultNumber number);

}  // namespace kvo
