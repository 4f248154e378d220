/*
 * Runs one search and prints its count, statistics, classes and a page of records as text.
 * RunSearch finds the user, retrieves a report and holds it while the classes and the page are
 * requested by its result number. A source that fails is explained on the error stream while the
 * hits of the others are still shown. A Refusal thrown at any step ends in RunSearch, which
 * explains it and answers false; what was printed before it stays printed.
 */
#include "search.h"

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <utility>

#include "charsets.h"
#include "explain.h"
#include "records.h"
#include "sources.h"

namespace host {
namespace {

constexpr uint32_t kFirstUser = 1;
constexpr uint32_t kPageSize = 10;
constexpr int32_t kExcerptBytes = 160;
constexpr int32_t kLeadBytes = 50;
constexpr size_t kClassesShown = 20;

constexpr char kHitColour[] = "\x1B[1;31m";
constexpr char kPlainColour[] = "\x1B[0m";

// Makes an option that was not given reach the engine as null instead of as an empty string.
const char* TextOrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

Report Search(const Server& server, const SearchOptions& options, const tagYKS_UserDict& user) {
  const std::vector<RequestDatabaseEntry> sources = ParseSources(options.sources);
  // The request only points into `sources`, `options` and `user`, so all three have to stay in
  // place until the call returns.
  tagYKS_RetrieveDBRec request{.user = user.id,
                               .charset = Y_CHARSET_UTF8,
                               .user_name = user.name,
                               .database_count = static_cast<int32_t>(sources.size()),
                               .databases = sources.data(),
                               .query = options.query.c_str(),
                               .statistics = TextOrNull(options.statistics),
                               .sort = options.sort.empty() ? "RELEVANCE" : options.sort.c_str(),
                               .term_rarity = 1,
                               .history_mode = 1};
  return Report(OrRefuse(YKF_RetrieveDBRecords(&request, server.group)));
}

void ShowCount(const tagYKS_RETReport& report, std::ostream& out) {
  out << report.hits << (report.hits == 1 ? " hit" : " hits");
  if (report.entry_count > 1) {
    const char* separator = " (";
    for (const ReportDatabaseEntry& entry : Entries(report)) {
      // The first entry gets the opening bracket and later ones a comma, as in "12 hits (news 5,
      // books 7)".
      out << std::exchange(separator, ", ") << entry.name << ' ' << entry.hits;
    }
    out << ')';
  }
  out << '\n';
}

void ShowStatistics(const tagYKS_RETReport& report, const SearchOptions& options,
                    std::ostream& out) {
  if (report.values == nullptr) return;
  out << options.statistics;
  const char* separator = " = ";
  for (const double value : std::span(report.values, report.value_count)) {
    // Fifteen significant digits are as many as a double is sure to keep, so 0.1 prints as 0.1 and
    // not with a tail of rounding noise.
    out << std::exchange(separator, ", ") << std::defaultfloat << std::setprecision(15) << value;
  }
  out << '\n';
}

void ShowClasses(const Server& server, const SearchOptions& options, uint32_t user, uint16_t result,
                 std::ostream& out) {
  tagYKS_ClassDBRec request{
      .user = user, .result = result, .max_classes = UINT16_MAX, .by_count = 1};
  // A name as long as the field is refused too, because the copy below writes no terminating zero;
  // it relies on the zeroes that the initializer left behind the name.
  if (options.class_column.size() >= sizeof request.column) {
    throw Refusal{YKE_NO_COLUMN, options.class_column};
  }
  options.class_column.copy(request.column, sizeof request.column);
  const Report report(OrRefuse(YKF_ClassRetrievalResult(&request, server.group)));

  const std::span classes(report->classes, report->class_count);
  out << "\nby " << options.class_column << ":\n";
  for (const ReportClass& item : classes.first(std::min(classes.size(), kClassesShown))) {
    out << std::setw(8) << item.count << "  " << Printable(ToUtf8(item.text, item.charset)) << '\n';
  }
  // With 25 classes delivered, 20 are listed and this line says "and 5 more".
  if (classes.size() > kClassesShown) {
    out << "  and " << classes.size() - kClassesShown << " more\n";
  }
}

std::string MarkedText(const RecordColumn& column, int32_t charset, bool colour) {
  // Conversion comes after cutting, piece by piece, because the points count bytes of the record's
  // own character set. The colour codes are added outside it and so do not pass through Printable.
  const auto shown = [charset](std::string_view text) { return Printable(ToUtf8(text, charset)); };
  const std::string_view text = column.text;
  std::string marked;
  size_t done = 0;
  for (const tagYKU_HitPoint& point : column.points) {
    const std::string_view hit = CoveredText(column, point);
    // A point that begins inside text already written is skipped, which also keeps the subtraction
    // below from wrapping. Of hits at bytes 0-4, 3-6 and 8-9, the second is dropped; bytes 5-7
    // then follow unmarked.
    if (hit.empty() || point.bytes.offset < done) continue;
    marked += shown(text.substr(done, point.bytes.offset - done));
    marked += (colour ? kHitColour : "[") + shown(hit) + (colour ? kPlainColour : "]");
    done = point.bytes.offset + hit.size();
  }
  return marked + shown(text.substr(done));
}

void ShowRecord(const Record& record, bool colour, std::ostream& out) {
  const ResultFetchRecord& head = record.head;
  out << '\n' << head.position << ". " << DatabaseName(record) << " #" << head.id;
  if (const double weight = head.weight; weight > 0) {
    out << "  relevance " << std::fixed << std::setprecision(2) << weight;
  }
  if (head.is_missing) out << "  (deleted)";
  if (head.state != 0) out << "  (cannot be read now)";
  out << '\n';
  for (const RecordColumn& column : record.columns) {
    if (column.text.empty() || IsBinary(column.head)) continue;
    out << "   " << ColumnName(record, column) << ": " << MarkedText(column, head.charset, colour)
        << '\n';
  }
}

void ShowPage(const tagYKS_RETReport& report, const SearchOptions& options, uint32_t user,
              std::ostream& out) {
  const uint32_t records = report.ordered != 0 ? report.ordered : report.hits;
  // Rounds up: 25 records make 3 pages, and so do 30. It needs at least one record, since 0 - 1
  // would wrap; RunSearch calls this only when there are hits.
  const uint32_t pages = (records - 1) / kPageSize + 1;
  if (options.page > pages) {
    out << "\nThere is no page " << options.page << "; the last is " << pages << ".\n";
    return;
  }
  // The check above keeps this product below `records`, so neither it nor the subtraction below
  // can wrap. Page 3 of 25 records gives 20 before it and the positions 21 to 25.
  const uint32_t before = (options.page - 1) * kPageSize;
  const std::vector<uint32_t> positions =
      PositionRange(before + 1, std::min(kPageSize, records - before));
  std::vector<Record> page;
  tagYKS_RETResultGet request{.user = user,
                              .result = report.result,
                              .length = kExcerptBytes,
                              .trace = YKS_TRACE_BYTES,
                              .trace_documents = 1,
                              .filter_documents = 1,
                              .lead = kLeadBytes,
                              .position_count = static_cast<int32_t>(positions.size()),
                              .positions = positions.data(),
                              .callback = CollectRecord,
                              .argument = &page};
  OrRefuse(YKF_GetRetrievalResult(&request));
  // Taken at once, because the name lookups in ShowRecord call the engine and could replace the
  // thread's last error. The call can succeed and still leave a code; the records that did arrive
  // are printed before it is thrown.
  const Refusal stopped_by = LastRefusal();
  for (const Record& record : page) ShowRecord(record, options.colour, out);
  if (stopped_by.code != 0) throw stopped_by;
  if (pages > 1) out << "\npage " << options.page << " of " << pages << '\n';
}

// Answers how many sources failed.
int32_t ShowFailures(const tagYKS_RETReport& report, const RequestTexts& texts,
                     std::ostream& errors) {
  int32_t failures = 0;
  for (const ReportDatabaseEntry& entry : Entries(report)) {
    if (entry.error == 0) continue;
    ++failures;
    errors << entry.name << ": " << Explain({entry.error, entry.prompt ? entry.prompt : ""}, texts);
  }
  return failures;
}

}  // namespace

bool RunSearch(const Server& server, const SearchOptions& options, std::ostream& out,
               std::ostream& errors) {
  const RequestTexts texts{options.query, options.statistics};
  try {
    tagYKS_UserDict user;
    // Without a name the user is looked up by id 1; with one, the id is 0 and the name decides.
    OrRefuse(YKF_GetUserDict(options.user.empty() ? kFirstUser : 0, options.user.c_str(), &user));
    const Report report = Search(server, options, user);
    const int32_t failures = ShowFailures(*report, texts, errors);
    // When every source failed there is nothing to count or show. If only some did, the rest is
    // printed and the answer is still false.
    if (failures == report->entry_count) return false;
    ShowCount(*report, out);
    ShowStatistics(*report, options, out);
    if (report->hits > 0) {
      if (!options.class_column.empty()) ShowClasses(server, options, user.id, report->result, out);
      ShowPage(*report, options, user.id, out);
    }
    return failures == 0;
  } catch (const Refusal& refusal) {
    errors << Explain(refusal, texts);
    return false;
  }
}

}  // namespace host
