#include "request/sources.h"

#include <algorithm>
#include <atomic>
#include <deque>

#include "request/context.h"
#include "request/database_search.h"

namespace kvo {
namespace {

constexpr int32_t kSilentEntryMark = 5012;
constexpr size_t kMostDatabases = UINT16_MAX;

// One name of the request, and its entry in the report.
struct Source {
  ReportDatabaseEntry entry{};
  std::unique_ptr<tagYKS_ViewDict> view;
  QueryTree filter;
  SavedError error;
  std::atomic<bool> has_failed = false;  // read by the threads that search its later members
};

// One database to search, or the failure that stands in its place.
struct Job {
  Source* source;
  tagYKS_DatabaseDict database{};
  SavedError error{};
  std::optional<BuiltSection> section{};
  bool is_finished = false;
};

struct Search {
  const SearchPlan& plan;
  HistHandle* history;
  std::deque<Source> sources{};
  std::vector<Job> jobs{};
  size_t merged = 0;  // jobs are merged in their order, whichever finishes first
  uint32_t hits = 0;
  uint32_t delivered = 0;
  bool is_cached = true;
};

bool RunsLastToFirst(const tagYKS_RetrieveDBRec& request) {
  return LimitsRecords(request) || (request.top != 0 && request.incremental);
}

SavedError ReasonForFailure() {
  if (LastError() == ErrorCode::kNone) FailAtMark(ErrorCode::kUnexpected, kSilentEntryMark);
  return SaveLastError();
}

// Null when the same source has an entry already.
Source* ReportEntryOpen(Search& search, const RequestDatabaseEntry& requested, uint32_t view,
                        uint32_t database, std::string_view owner_name) {
  const auto is_same = [&](const Source& source) {
    return source.entry.view == view && source.entry.database == database;
  };
  const bool was_found = view != 0 || database != 0;
  if (was_found && std::any_of(search.sources.begin(), search.sources.end(), is_same)) {
    return nullptr;
  }
  Source& source = search.sources.emplace_back();
  const std::string_view requested_owner = FieldText(requested.owner_name);
  SetField(source.entry.name, FieldText(requested.name));
  SetField(source.entry.owner_name, requested_owner.empty() ? owner_name : requested_owner);
  source.entry.view = view;
  source.entry.database = database;
  return &source;
}

// From the first member up to a void slot; or, backwards, every slot that names a database.
std::vector<uint32_t> ViewMembers(const tagYKS_ViewDict& view, bool is_backwards) {
  const auto first = std::begin(view.members);
  const auto last = std::end(view.members);
  if (!is_backwards) return {first, std::find(first, last, 0u)};
  std::vector<uint32_t> members;
  std::copy_if(std::reverse_iterator(last), std::reverse_iterator(first),
               std::back_inserter(members), [](uint32_t member) { return member != 0; });
  return members;
}

void PlanView(Search& search, Source& source) {
  auto filter = ViewFilterCompile(*source.view);
  if (!filter) {
    search.jobs.push_back({.source = &source, .error = ReasonForFailure()});
    return;
  }
  source.filter = std::move(*filter);
  for (const uint32_t member : ViewMembers(*source.view, RunsLastToFirst(search.plan.request))) {
    Job& job = search.jobs.emplace_back(Job{.source = &source});
    if (!YKF_GetDatabaseDict(member, nullptr, nullptr, &job.database)) {
      job.error = ReasonForFailure();
      return;
    }
  }
}

void PlanSource(Search& search, const RequestDatabaseEntry& requested) {
  const std::string name(FieldText(requested.name));
  const std::string owner(FieldText(requested.owner_name));
  tagYKS_DatabaseDict database;
  if (YKF_GetDatabaseDict(0, name.c_str(), owner.c_str(), &database)) {
    Source* source =
        ReportEntryOpen(search, requested, 0, database.id, FieldText(database.owner_name));
    if (source == nullptr) return;
    source->entry.charset = database.charset;
    search.jobs.push_back({.source = source, .database = database});
    return;
  }

  const SavedError not_a_database = ReasonForFailure();
  auto view = std::make_unique<tagYKS_ViewDict>();
  if (search.plan.request.databases_only ||
      !YKF_GetViewDict(0, name.c_str(), owner.c_str(), view.get())) {
    Source* source = ReportEntryOpen(search, requested, 0, 0, {});
    search.jobs.push_back({.source = source, .error = not_a_database});
  } else if (Source* source =
                 ReportEntryOpen(search, requested, view->id, 0, FieldText(view->owner_name))) {
    source->view = std::move(view);
    PlanView(search, *source);
  }
}

bool PlanJobs(Search& search) {
  const tagYKS_RetrieveDBRec& request = search.plan.request;
  const size_t count = static_cast<size_t>(request.database_count);
  for (size_t i = 0; i < count; ++i) {
    PlanSource(search, request.databases[RunsLastToFirst(request) ? count - 1 - i : i]);
    if (search.jobs.size() > kMostDatabases) return Fail(ErrorCode::kBadArgument, "databases");
  }
  return true;
}

uint16_t SequenceOf(size_t job) { return static_cast<uint16_t>(job + 1); }

// Only a sort during the search counts earlier hits, and only against a result limit.
bool CountsEarlierHits(const SearchPlan& plan) {
  return plan.in_search_sort && plan.result_limit != kUnlimited;
}

bool RetrieveThreadProc(Search& search, size_t index) {
  Job& job = search.jobs[index];
  if (job.error) return Fail(job.error);
  if (job.source->has_failed) return true;
  auto context = SearchContextBuild(search.plan, job.database, job.source->view.get());
  if (!context) return false;
  context->history = search.history;
  context->view_filter = &job.source->filter;
  context->sequence = SequenceOf(index);
  job.section = DatabaseSectionBuild(*context, CountsEarlierHits(search.plan) ? search.hits : 0);
  return job.section.has_value();
}

void TellProgress(const Search& search, uint32_t hits, bool succeeded) {
  if (search.plan.request.progress != nullptr) search.plan.request.progress(hits, succeeded);
}

// A view ends with its first member that fails, even if a thread has searched a later one.
bool ReportAddDatabase(Search& search, size_t index) {
  Job& job = search.jobs[index];
  Source& source = *job.source;
  if (source.has_failed) {
    if (job.section && search.history) SectionDiscard(*search.history, SequenceOf(index));
    return true;
  }
  if (!job.section) {
    source.error = job.error;
    source.has_failed = true;
    search.is_cached = false;
    TellProgress(search, search.hits, false);
    return true;
  }
  if (search.history != nullptr && !SectionRecordAdd(*search.history, *job.section)) return false;
  const SearchCounts counts = job.section->counts;
  job.section.reset();
  source.entry.hits += counts.hits;
  source.entry.positions += counts.positions;
  search.hits += counts.hits;
  search.delivered += counts.delivered;
  search.is_cached = search.is_cached && counts.is_cached;
  TellProgress(search, counts.hits, true);
  return true;
}

bool FinishJob(Search& search, size_t index, bool succeeded) {
  if (!succeeded) {
    if (Y_ExistError(Y_ERROR_CLASS_FATAL)) return false;
    search.jobs[index].error = ReasonForFailure();
  }
  search.jobs[index].is_finished = true;
  for (; search.merged < search.jobs.size() && search.jobs[search.merged].is_finished;
       ++search.merged) {
    if (!ReportAddDatabase(search, search.merged)) return false;
  }
  return true;
}

// A source that failed without a hit leaves nothing in the result. False when all did.
bool DropFailedSources(Search& search) {
  bool any_left = false;
  for (const Source& source : search.sources) {
    if (!source.error || source.entry.hits != 0) {
      any_left = true;
    } else if (search.history != nullptr) {
      HistDatabaseRecordsInvalidate(*search.history, source.entry.database, source.entry.view);
    }
  }
  return any_left || Fail(search.sources.front().error);
}

Report MakeReport(const Search& search) {
  Report report = ReportAllocate(search.sources.size());
  report->tag = search.plan.request.tag;
  report->cache_state = search.is_cached ? 0 : YKS_REPORT_NOT_CACHED;
  report->hits = search.hits;
  report->ordered = search.delivered;
  for (size_t i = 0; i < search.sources.size(); ++i) {
    const Source& source = search.sources[i];
    report->entries[i] = source.entry;
    report->positions += source.entry.positions;
    if (source.error) ReportEntryError(report->entries[i], source.error);
  }
  return report;
}

}  // namespace

bool MayUseThreads(const SearchPlan& plan) {
  return !RunsLastToFirst(plan.request) && plan.request.deliver_ids == nullptr &&
         !CountsEarlierHits(plan);
}

Report SearchSources(const SearchPlan& plan, HistHandle* history, tagHYTGROUP* group) {
  Search search{plan, history};
  if (!PlanJobs(search)) return nullptr;
  // One database, alone or as the only member of a view, gains nothing from a thread.
  if (search.jobs.size() < 2) group = nullptr;
  const bool searched = RunJobs(
      group, plan.watch, search.jobs.size(),
      [&](size_t job) { return RetrieveThreadProc(search, job); },
      [&](size_t job, bool succeeded) { return FinishJob(search, job, succeeded); });
  return searched && DropFailedSources(search) ? MakeReport(search) : nullptr;
}

}  // namespace kvo
