// The home that the process has open, as a series of snapshots that never change.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "storage/database_format.h"
#include "storage/sealed_file.h"

namespace kernel {

// A database's files, mapped.
struct DatabaseFiles {
  std::shared_ptr<const SealedFile> data;
  std::shared_ptr<const SealedFile> state;
  std::span<const StoredColumn> columns;
  std::span<const RecordState> states;  // empty: every record is readable
};

struct Snapshot {
  std::string directory;
  uint64_t stamp = 0;        // of the catalog's file
  uint64_t own_changes = 0;  // how many this process had made when it was read
  Catalog catalog;
  // For each database, from its first use on. Guarded by the home's mutex.
  mutable std::vector<std::shared_ptr<const DatabaseFiles>> files;
};

// The snapshot last read, and one that holds every change made so far. Null on failure.
std::shared_ptr<const Snapshot> CurrentSnapshot();
std::shared_ptr<const Snapshot> FreshSnapshot();

// Tells the open home, if there is one, that this process has changed a catalog.
void NoteCatalogChanged();

// Keeps a database as it is for as long as a handle needs it.
struct OpenDatabase {
  std::shared_ptr<const Snapshot> snapshot;
  const Database* database = nullptr;
  const DatabaseFiles* files = nullptr;
};

bool Open(uint32_t database, OpenDatabase& open);

// Null, with YKE_NO_DATABASE or YKE_NO_COLUMN, when there is none.
const Database* RequireDatabase(const Catalog& catalog, uint32_t id);
const Column* RequireColumn(const Database& database, uint32_t id);

// Maps the states of a database that has a state file.
bool MapStates(const std::string& directory, const Database& database, DatabaseFiles& files);

}  // namespace kernel
