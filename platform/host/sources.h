// The databases and views of a request, and their entries in its report.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "kvosearch.h"

namespace host {

// Reads names that are separated by commas, each "name" or "owner.name". Throws a Refusal for one
// that is too long.
std::vector<RequestDatabaseEntry> ParseSources(std::string_view names);

inline std::span<const ReportDatabaseEntry> Entries(const tagYKS_RETReport& report) {
  return {report.entries, static_cast<size_t>(report.entry_count)};
}

}  // namespace host
