// One change of a home. New files are written under new numbers, and count for nothing until the
// catalog that refers to them replaces the old one; so a change that fails or is killed leaves the
// home as it was, and readers never wait.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "catalog/catalog.h"
#include "storage/database_format.h"

namespace kernel {

struct Change {
  Change() = default;
  // Takes back whatever was written, unless the change was committed.
  ~Change();
  Change(const Change&) = delete;
  Change& operator=(const Change&) = delete;

  std::string directory;
  Catalog catalog;  // as it is going to be
  std::unique_ptr<tagHYFLOCK, decltype(&Y_UnlockFile)> lock{nullptr, Y_UnlockFile};
  uint32_t last_committed_file = 0;
  bool has_made_directory = false;
  bool is_first = false;  // the home has no catalog yet
  bool is_open = false;   // begun and not committed
};

bool BeginChange(const std::string& directory, Change& change);
bool CommitChange(Change& change);

// Replaces the file that `file` refers to by a new one, which is yet to be sealed.
bool CreateSuccessor(Change& change, FileRef& file, SealedWriter& writer);

// Gives a database these states, from the unused id 0 on, and marks it as changed.
bool UpdateStates(Change& change, Database& database, std::span<const RecordState> states);

}  // namespace kernel
