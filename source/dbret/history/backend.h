// A user's list of results, kept in the file "HEAD" or in memory.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "history/users.h"
#include "store/file.h"

namespace kvo {

struct HistList;

struct HistListedEntry {
  size_t index = 0;
  HistEntry entry;  // without a number when there is none
};

// The operations of a back-end. A write is complete when it returns. The header's count says which
// entries exist; entries are kept oldest first.
struct HistBackendOps {
  // Reads the header. The table is chosen by whether the user's list is held in memory.
  bool (*open)(HistList& list);
  void (*close)(HistList& list);
  bool (*write_header)(HistList& list);
  // Forgets the user's results, as the removal of the whole history does.
  void (*remove_user)(HistList& list);
  // Writes entries at their places from `first` on; a place at the count adds one, once the header
  // takes it in.
  bool (*put_entry)(HistList& list, size_t first, std::span<const HistEntry> entries);
  // The newest entry of a number; one without a number when none has it.
  std::optional<HistListedEntry> (*find_entry)(HistList& list, ResultNumber number);
  bool (*list_entries)(HistList& list, size_t first, std::span<HistEntry> entries);
  bool (*remove_entries)(HistList& list, std::span<const ResultNumber> numbers);
};

// Holds the user's lock for as long as it lives.
struct HistList {
  HistList(HistUserNode& node, const std::string& path)
      : user(node), directory(path), lock(node.mutex.get()) {}
  ~HistList();
  HistList(const HistList&) = delete;
  HistList& operator=(const HistList&) = delete;

  HistUserNode& user;
  const std::string& directory;
  MutexLock lock;

  const HistBackendOps* ops = nullptr;  // null: the user has no history
  File head;
  HistHeadHeader header;
};

// Reads the header. A user without a history is no failure, and has no entries.
bool HistBackendOpen(HistList& list);
// Starts the history of a user who has none.
bool HistBackendCreate(HistList& list, const tagYKS_UserDict& user_record);

// The entry of a number, with its files under their proper names.
std::optional<HistListedEntry> HistListFindEntry(HistList& list, ResultNumber number);
// The same, but a number that is not listed is kNoSuchResult.
std::optional<HistListedEntry> HistListGetEntry(HistList& list, ResultNumber number);
bool HistListPutEntry(HistList& list, const HistListedEntry& listed);
// Gives a result that has replaced another that one's file names, unless it has them.
bool HistListTakeOver(HistList& list, HistListedEntry& listed, const HistEntry* replaced);

// Oldest first.
std::optional<std::vector<HistEntry>> HistListEntries(HistList& list);
// The list as it was read, before a change.
struct HistListImage {
  HistHeadHeader header;
  std::span<const HistEntry> entries;
};

// Makes `entries` the list, and stores the header. Whenever the process dies, every entry that is
// in both the old list and the new is still found; when a write fails, the list is `before` again.
bool HistListStore(HistList& list, const HistListImage& before, std::span<const HistEntry> entries);
// Forgets the user's results, whether the user has a history or not.
void HistListRemoveUser(HistList& list);

bool HistNotFoundRaise(ResultNumber number);

}  // namespace kvo
