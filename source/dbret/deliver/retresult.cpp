// The road of a fetch: from positions in a stored result to records in the host's callback.
#include <cmath>
#include <map>

#include "deliver/column_marks.h"
#include "deliver/deliver.h"
#include "history/terms.h"

namespace kvo {
namespace {

constexpr int32_t kMarkBadRequest = 5100;
constexpr double kLeastWeight = 0.011;  // so that a record that matches never shows as 0 percent

// A database of the result, opened when the first of its records is asked for.
struct OpenSection {
  RecordReader reader;
  std::optional<std::vector<HistTermGroup>> terms = std::nullopt;  // read when first needed
};

// How a fetch finds the points of its records.
struct PointForm {
  uint32_t trace = 0;  // the form in which they are found
  // They are then split at the title of their text, and the record says YKS_TRACE_LINES.
  bool splits_titles = false;
};

struct Fetch {
  const tagYKS_RETResultGet& request;
  PointForm form;
  HistHandle& history;
  ColumnChoice choice;
  std::map<const HistDatabaseRecord*, OpenSection> sections = {};
  std::vector<StoredHit> hits = {};  // of the record in hand
};

std::span<const uint32_t> Positions(const tagYKS_RETResultGet& request) {
  return {request.positions, static_cast<size_t>(request.position_count)};
}

// Writes back what the request's settings imply, and answers the form of the points.
PointForm Normalise(tagYKS_RETResultGet& request) {
  if (request.length <= 0) {
    request.skip_document_head = 0;
    request.lead = 0;
  }
  if (IsSpecialLead(request.lead)) {
    request.join_lines = 1;
    request.keep_lines = 0;
  }
  const uint32_t trace = request.trace & ~uint32_t{YKS_TRACE_ALL};
  // Fragments are found by their bytes, which lines asked for give by the line that they are in:
  // the title or the rest, for the lines of the rest are joined.
  if (request.lead == YKS_LEAD_FRAGMENTS && trace == YKS_TRACE_LINES) {
    request.trace = (request.trace & YKS_TRACE_ALL) | YKS_TRACE_BYTES;
    return {YKS_TRACE_BYTES, true};
  }
  return {trace};
}

// An excerpt may take its bytes from anywhere in the text, so the kernel must not cut that.
int32_t KernelLengthLimit(const tagYKS_RETResultGet& request) {
  if (request.length <= 0) return 0;
  const bool is_excerpt = request.lead != 0 || request.join_lines || request.keep_lines;
  const int32_t limit = is_excerpt ? INT32_MAX : request.length;
  return request.filter_documents ? -limit : limit;
}

OpenSection* SectionOpen(Fetch& fetch, const HistDatabaseRecord& section) {
  if (const auto open = fetch.sections.find(&section); open != fetch.sections.end())
    return &open->second;
  const tagYKS_RETResultGet& request = fetch.request;
  const tagYKS_UserDict& user = fetch.history.header.user_record;
  const ColumnSource source{user.id, user.group, section.view, section.database,
                            (section.flags & kSectionPublic) != 0};
  auto columns = ColumnListResolve(source, fetch.choice);
  if (!columns) return nullptr;
  if (request.length < 0) columns->clear();
  const ValueForm form{FieldText(request.line_marker), FieldText(request.value_marker),
                       request.charset, KernelLengthLimit(request)};
  auto reader = RecordReaderOpen(source, std::move(*columns), form,
                                 source.unrestricted && !request.bypass_cache);
  if (!reader) return nullptr;
  return &fetch.sections.emplace(&section, OpenSection{std::move(*reader)}).first->second;
}

// The head of any record of the result.
ResultFetchRecord HeadAt(const HistEntry& entry, uint32_t position) {
  ResultFetchRecord head{.position = position};
  if (entry.is_incremental) {
    head.evaluated = entry.delivered_count;
    head.estimated_hits = entry.estimated_total;
    head.is_exhausted = entry.is_exhausted;
  }
  return head;
}

double DeliveredWeight(const Fetch& fetch, const HistResultItem& item) {
  const HistEntry& entry = fetch.history.entry;
  const bool has_weights = (entry.is_incremental && entry.highest_weight != 0) ||
                           (entry.sorted_by_relevance &&
                            (entry.order_offset != kStoredOrder || entry.triples_offset != 0));
  if (!has_weights) return 0;
  double weight = entry.is_incremental ? std::abs(item.weight) : item.weight;
  if (!fetch.request.raw_weights && entry.highest_weight != 0) weight /= entry.highest_weight;
  return weight > 0 ? std::max(weight, kLeastWeight) : weight;
}

std::optional<RecordHits> ReadHits(Fetch& fetch, OpenSection& section, const HistResultItem& item,
                                   std::span<const tagYKS_DATAColumn> values) {
  const uint32_t trace = fetch.form.trace;
  const bool is_traced = trace == YKS_TRACE_STORED || IsTextTrace(trace);
  const bool has_text = std::any_of(values.begin(), values.end(),
                                    [](const auto& value) { return IsPositionalType(value.type); });
  // After another load of the database, the hits are those of other texts.
  const bool is_same_load =
      section.reader.database().parse.build_stamp == item.section->parse.build_stamp;
  const bool are_known = item.hits_size != 0 || item.section->term_count != 0;
  if (!is_traced || !has_text || !is_same_load) return RecordHits{.are_known = are_known};
  if (item.hits_size != 0) {
    if (!HistSectRead(fetch.history, item, fetch.hits)) return std::nullopt;
    return RecordHits{.stored = fetch.hits, .are_known = true};
  }
  if (!section.terms) section.terms = HistSectReadDb(fetch.history, *item.section);
  if (!section.terms) return std::nullopt;
  return RecordHits{.terms = *section.terms, .are_known = are_known};
}

bool PrepareRecord(Fetch& fetch, OpenSection& section, const HistResultItem& item,
                   PreparedRecord& record) {
  ResultFetchRecord& head = record.head;
  head = HeadAt(fetch.history.entry, item.position);
  head.view = item.section->view;
  head.database = item.section->database;
  head.id = item.record;
  head.charset = section.reader.database().charset;
  head.trace = fetch.form.trace;
  head.weight = DeliveredWeight(fetch, item);
  if (section.reader.columns.empty()) return true;

  if (!RecordRead(section.reader, record)) return false;
  const std::optional<RecordHits> hits = ReadHits(fetch, section, item, record.values);
  if (!hits) return false;
  for (size_t i = 0; i < record.values.size(); ++i) {
    if (!ColumnPrepare(fetch.request, fetch.form.trace, section.reader, *hits, record.values[i],
                       record.columns[i])) {
      return false;
    }
  }
  if (fetch.form.splits_titles && !record.values.empty()) {
    for (size_t i = 0; i < record.values.size(); ++i)
      ColumnTitleSplit(record.values[i], record.columns[i]);
    head.trace = YKS_TRACE_LINES;
  }
  return true;
}

bool DeliverPage(Fetch& fetch, std::span<const HistResultItem> page) {
  size_t accepted = 0;
  for (const HistResultItem& item : page) {
    OpenSection* section = SectionOpen(fetch, *item.section);
    PreparedRecord record;
    if (section == nullptr || !PrepareRecord(fetch, *section, item, record)) {
      return DeliveryOutcome(accepted, true);
    }
    if (!RecordDeliver(section->reader, record, fetch.request.callback, fetch.request.argument))
      break;
    ++accepted;
  }
  return DeliveryOutcome(accepted, false);
}

// Positions that count as hits, but lie beyond the records that were kept, come as bare heads.
bool DeliverBarePositions(const tagYKS_RETResultGet& request, const HistEntry& entry) {
  if (LastError() != ErrorCode::kBeyondResult || entry.hit_total <= entry.delivered_count)
    return false;
  size_t accepted = 0;
  for (const uint32_t position : Positions(request)) {
    if (position == 0 || position > entry.hit_total) continue;
    const ResultFetchRecord head = HeadAt(entry, position);
    if (!request.callback(request.argument, &head)) return DeliveryOutcome(accepted, false);
    ++accepted;
  }
  return DeliveryOutcome(accepted, accepted == 0);
}

bool DeliverTerm(const tagYKS_RETResultGet& request, const HistEntry& entry, uint32_t position,
                 const HistTerm& term) {
  std::string texts[] = {term.text, std::to_string(term.record_count),
                         std::to_string(term.total_count), std::to_string(term.attribute)};
  ResultFetchColumn columns[std::size(texts)];
  for (uint32_t i = 0; i < std::size(texts); ++i) {
    columns[i] = {.id = i + 1, .requested_id = i + 1, .is_present = 1, .text = texts[i].data()};
  }
  const ResultFetchRecord record{.position = position,
                                 .charset = entry.word_charset,
                                 .column_count = std::size(columns),
                                 .columns = columns};
  return request.callback(request.argument, &record) != 0;
}

bool ResultFetchTerms(const tagYKS_RETResultGet& request, HistHandle& history) {
  size_t accepted = 0;
  for (const uint32_t position : Positions(request)) {
    const std::optional<HistTerm> term = HistTermsRead(history, position);
    if (!term) return DeliveryOutcome(accepted, true);
    if (term->text.empty()) continue;
    if (!DeliverTerm(request, history.entry, position, *term))
      return DeliveryOutcome(accepted, false);
    ++accepted;
  }
  return accepted > 0 ? DeliveryOutcome(accepted, false) : Fail(ErrorCode::kBeyondResult);
}

}  // namespace

bool ResultFetchRun(tagYKS_RETResultGet* request) {
  if (request == nullptr || request->callback == nullptr || request->positions == nullptr ||
      request->position_count < 1) {
    return FailAtMark(ErrorCode::kBadArgument, kMarkBadRequest);
  }
  if (request->result == kNoResult) return Fail(ErrorCode::kNoSuchResult);
  const HistHandlePtr history = HistHandleOpen(request->user, request->result);
  if (history == nullptr) return false;
  if (HistIsWordResult(history->entry)) return ResultFetchTerms(*request, *history);

  const auto page = HistResultReadRange(*history, Positions(*request));
  if (!page) return DeliverBarePositions(*request, history->entry);
  if (!HistHandleFlush(*history)) return false;

  Fetch fetch{*request, Normalise(*request), *history,
              ColumnChoiceOf(request->column_ids, request->column_id_count, request->columns)};
  fetch.choice.tolerates_missing = request->tolerate_missing != 0;
  return DeliverPage(fetch, *page);
}

}  // namespace kvo
