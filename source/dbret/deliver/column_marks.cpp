#include "deliver/column_marks.h"

#include <algorithm>

#include "deliver/document_filter.h"

namespace kvo {
namespace {

// From this version of a database's word cutting on, a word of letters or digits is one position.
constexpr uint32_t kWholeWordsVersion = 4;

// The flag of a point of bytes that lies after the title, and counts from its end.
constexpr uint16_t kAfterTitle = 1;

// One column being traced.
struct Marking {
  uint32_t trace;
  HitTraceEnv env;
  std::span<const std::string> terms;  // the words that are hits, when none were stored
  std::vector<tagYKU_HitPoint>& points;
  bool record_has_hits;
  std::string document_text = {};  // of a foreign document

  bool has_hits() const { return !env.hits.empty() || !terms.empty(); }
};

void TakeColumnHits(Marking& marking, const RecordHits& hits, uint32_t column) {
  for (const StoredHit& hit : hits.stored) {
    if (hit.column != column) continue;
    const bool has_sentence = hit.unit != kWholeValueUnit && hit.word != 0;
    marking.env.has_sentences |= has_sentence;
    marking.env.hits.push_back({.stored = {hit.unit, static_cast<uint16_t>(hit.word - has_sentence),
                                           hit.offset, hit.length}});
  }
  for (const HistTermGroup& group : hits.terms) {
    if (group.column == column) marking.terms = group.words;
  }
}

uint16_t TermLength(const char* term, const tagYKS_WordParseEnv& parse) {
  const bool is_one_position =
      CharLength(term, 0, parse.charset) == 1 ||
      (parse.version >= kWholeWordsVersion &&
       (Y_IsAlphabet(term, -1, parse.charset) || Y_IsDigital(term, -1, parse.charset)));
  return is_one_position ? 1 : static_cast<uint16_t>(Y_NumerateStr(term, -1, parse.charset));
}

// Makes hits of those words of the text that are among the terms.
bool ColumnLexicalParse(HitTraceEnv& env, std::span<const std::string> terms) {
  tagYKS_LEXENV lexer{};
  if (!YKF_LexicalParseInit(&lexer, &env.parse)) return false;
  const ScopeExit free_lexer([&lexer] { YKF_LexicalParseFree(&lexer); });
  LexicalResult words;
  if (!YKF_LexicalParse(&lexer, env.text.data(), env.text.size(), &words.result)) {
    return Y_GetSystemError() != 0 ? Fail(ErrorCode::kLexicalParseFailed) : false;
  }
  for (const tagYKS_LEXTERM& word : words.terms()) {
    if (!std::binary_search(terms.begin(), terms.end(), std::string_view(word.text))) continue;
    env.hits.push_back(
        {.stored = {kWholeValueUnit, static_cast<uint16_t>(word.offset >> 16),
                    static_cast<uint16_t>(word.offset), TermLength(word.text, env.parse)}});
  }
  return true;
}

// Leaves stored points in the column, and places in the text in the environment.
bool TraceText(Marking& marking, std::string_view text) {
  HitTraceEnv& env = marking.env;
  env.text = text;
  if (!marking.terms.empty() && !ColumnLexicalParse(env, marking.terms)) return false;
  if (marking.trace == YKS_TRACE_STORED) marking.points = HitTraceSpans(env);
  if (IsTextTrace(marking.trace)) HitTraceRun(env);
  return true;
}

// Receives the text of a document from its format's trace procedure.
int Y_CALLBACK HitTraceCallback(void* argument, const char* text, size_t length) {
  Marking& marking = *static_cast<Marking*>(argument);
  return Guarded(-1, [&] {
    marking.document_text.assign(text, length);
    return TraceText(marking, marking.document_text) ? 0 : -1;
  });
}

// Marks a document, and replaces it by its text if that is asked for. Places in the text of one
// that stays as it is are not in what the host gets, and are given only with YKS_TRACE_ALL. One in
// a format whose text the kernel can find, also one kept beside the record, is brought in whole
// whatever the trace mode, when the result holds hits of the record.
bool PrepareDocument(const tagYKS_RETResultGet& request, tagYKS_DATADesc& data,
                     tagYKS_DATAColumn& value, Marking& marking) {
  const Charset charset = marking.env.parse.charset;
  const bool filters = request.filter_documents && IsDocumentType(value.type);
  const bool traces = marking.has_hits() && (filters || marking.trace == YKS_TRACE_STORED ||
                                             (request.trace & YKS_TRACE_ALL) != 0);
  const YKF_TraceProc procedure = YKF_CheckTraceProc(value.format);
  const bool loads = procedure != nullptr && marking.record_has_hits;
  if (!filters && !traces && !loads) return true;
  if (!YKF_RefileDBDataRecord(&data, &value)) return false;
  if (!filters && !traces) return true;

  if (procedure != nullptr && traces) {
    if (procedure(value.value, value.length, charset, HitTraceCallback, &marking) < 0) return false;
    const std::string& text = marking.document_text;
    return !filters || YKF_ReferDBDataRecord(&data, &value, text.data(), text.size());
  }
  if (filters && !ColumnTextFilter(data, value, charset)) return false;
  return TraceText(marking, value.format == YKS_FORMAT_TEXT ? ValueText(value) : "");
}

bool PrepareText(tagYKS_DATADesc& data, tagYKS_DATAColumn& value, Marking& marking) {
  const bool needs_all = marking.has_hits() || value.is_document;
  return (!needs_all || YKF_UploadDBDataRecord(&data, &value)) &&
         TraceText(marking, ValueText(value));
}

std::optional<Excerpt> Shape(const Marking& marking, const ExcerptRules& rules,
                             std::vector<ResultFetchSubItem>& sub_items) {
  const HitTraceEnv& env = marking.env;
  const bool has_lead = rules.lead != 0 && !env.spans.empty();
  if (marking.trace == YKS_TRACE_STORED || !(rules.join_lines || rules.keep_lines || has_lead)) {
    return ExcerptPlainCut(env.text, env.spans, rules);
  }
  if (has_lead && IsSpecialLead(rules.lead)) return ExcerptWindowChoose(env, rules, sub_items);
  return ExcerptShape(env.text, env.spans, rules);
}

ExcerptRules RulesOf(const tagYKS_RETResultGet& request, const tagYKS_DATAColumn& value,
                     Charset charset) {
  return {.charset = charset,
          .budget = static_cast<size_t>(request.length),
          .lead = request.lead,
          .join_lines = request.join_lines != 0,
          .keep_lines = request.keep_lines != 0,
          .has_head = request.skip_document_head && IsDocumentType(value.type)};
}

SpanShape ShapeOfSpans(const ExcerptRules& rules, uint32_t trace) {
  if (IsSpecialLead(rules.lead)) return SpanShape::kApart;
  return rules.has_head ? SpanShape::kHeadApart : OrdinarySpanShape(trace);
}

bool IsTraceable(const tagYKS_RETResultGet& request, const tagYKS_DATAColumn& value) {
  return HoldsText(value) ||
         (IsPositionalType(value.type) && value.is_document && request.trace_documents);
}

}  // namespace

bool ColumnPrepare(const tagYKS_RETResultGet& request, uint32_t trace, RecordReader& reader,
                   const RecordHits& hits, tagYKS_DATAColumn& value, PreparedColumn& column) {
  if (!IsTraceable(request, value)) return true;
  const ExcerptRules rules = RulesOf(request, value, reader.database().charset);
  Marking marking{.trace = trace,
                  .env = {.parse = reader.database().parse,
                          .shape = ShapeOfSpans(rules, trace),
                          .keeps_words = IsSpecialLead(rules.lead)},
                  .points = column.points,
                  .record_has_hits = hits.are_known};
  TakeColumnHits(marking, hits, value.id);
  if (!(value.format == YKS_FORMAT_TEXT ? PrepareText(*reader.data, value, marking)
                                        : PrepareDocument(request, *reader.data, value, marking))) {
    return false;
  }

  std::optional<Excerpt> excerpt;
  if (value.format == YKS_FORMAT_TEXT) {
    excerpt = Shape(marking, rules, column.sub_items);
  } else {
    ColumnPlainCut(value, rules, column);
  }
  if (IsDocumentType(value.type)) column.sub_items.clear();
  if (IsTextTrace(trace)) {
    column.points = excerpt ? HitPointConvert(excerpt->spans, excerpt->text, trace)
                            : HitPointConvert(marking.env.spans, marking.env.text, trace);
  }
  if (excerpt) column.shaped_text = std::move(excerpt->text);
  return true;
}

void ColumnTitleSplit(const tagYKS_DATAColumn& value, PreparedColumn& column) {
  if (column.points.size() < 2) return;
  const std::string_view text = column.shaped_text ? *column.shaped_text : ValueText(value);
  constexpr std::string_view kLineEnds("\n\0", 2);
  const size_t title = std::min(text.find_first_of(kLineEnds), text.size()) + 1;
  for (tagYKU_HitPoint& point : column.points) {
    if (point.bytes.offset < title) continue;
    point.bytes.offset -= static_cast<uint32_t>(title);
    point.bytes.flag = kAfterTitle;
  }
}

}  // namespace kvo
