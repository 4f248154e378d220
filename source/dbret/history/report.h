// A report in memory, and its file "%u.LIST".
#pragma once

#include <span>
#include <string>

#include "base/guards.h"
#include "base/ids.h"
#include "kvosearch.h"

namespace kvo {

void ReportFree(tagYKS_RETReport* report);
using Report = Owned<tagYKS_RETReport, ReportFree>;

// Zeroed, with that many entries.
Report ReportAllocate(size_t entry_count);
inline std::span<ReportDatabaseEntry> ReportEntries(const tagYKS_RETReport& report) {
  return {report.entries, static_cast<size_t>(report.entry_count)};
}
void ReportEntryError(ReportDatabaseEntry& entry, const SavedError& error);
// Replaces the values of the report and of each entry by `count` zeros.
void ReportAllotValues(tagYKS_RETReport& report, size_t count);
// Replaces the classes by copies of these, texts included.
void ReportSetClasses(tagYKS_RETReport& report, std::span<const ReportClass> classes);

// A report without a result number is not saved, which is no failure.
bool HistReportSave(uint32_t user, const tagYKS_RETReport& report);
Report HistReportLoad(uint32_t user, ResultNumber number);

}  // namespace kvo
