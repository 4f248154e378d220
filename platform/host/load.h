// Builds a home from a JSON catalog and its JSON Lines files; docs/catalog.md describes them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace host {

struct LoadProgress {
  std::string_view database;
  uint64_t records = 0;  // read so far
  uint64_t bytes_read = 0;
  uint64_t bytes_total = 0;
  bool finished = false;  // the database has been written
};

// Called every few thousand records, and once when a database is finished. May be empty.
using LoadObserver = std::function<void(const LoadProgress&)>;

struct LoadResult {
  bool ok = false;
  std::string fault;  // "file:line: reason"
};

// All or nothing: after a fault, or when the process is killed, the home is as it was.
LoadResult Load(const std::filesystem::path& home, const std::filesystem::path& catalog_path,
                const LoadObserver& progress = {});

}  // namespace host
