// The operations that deliver records and their hits.
#include "batch/operations.h"
#include "charsets.h"
#include "records.h"

namespace host {
namespace {

// Each position is listed in the request, so a count cannot be just any number.
constexpr int32_t kMostPositions = 1 << 24;

// The trace decides which form of a point is read, so it must match the form in which the points
// were written. Bytes give [offset, length, flag]; any other trace gives [unit, word, offset,
// length].
Json PointList(std::span<const tagYKU_HitPoint> points, uint32_t trace) {
  Json list = Json::array();
  for (const tagYKU_HitPoint& point : points) {
    if (trace == YKS_TRACE_BYTES) {
      list.push_back({point.bytes.offset, point.bytes.length, point.bytes.flag});
    } else {
      list.push_back(
          {point.stored.unit, point.stored.word, point.stored.offset, point.stored.length});
    }
  }
  return list;
}

// Takes points in the four-number form that PointList writes, so those of a reply can be sent back
// as they are. A single point still needs its outer list: [[1,2,3,4]] is one point, while
// [1,2,3,4] is read as four items that are not lists, and is refused.
std::vector<tagYKU_HitPoint> ReadStoredPoints(Call& call) {
  std::vector<tagYKU_HitPoint> points;
  for (const Json* numbers : ListItems(call, "points")) {
    auto& stored = points.emplace_back().stored;
    uint16_t* const fields[] = {&stored.unit, &stored.word, &stored.offset, &stored.length};
    if (!numbers->is_array() || numbers->size() != std::size(fields)) RefuseMember("points");
    for (size_t i = 0; i < std::size(fields); ++i)
      ReadField(call, "points", (*numbers)[i], fields[i]);
  }
  return points;
}

// The trace mode in which the engine found the points of a request's records, as it writes it back.
uint32_t FoundTrace(const tagYKS_RETResultGet& request) {
  // Clearing these bits leaves the bare mode, which PointLayout compares for equality.
  return request.trace & ~uint32_t{YKS_TRACE_ALL};
}
uint32_t FoundTrace(const tagYKS_RETDirect&) { return 0; }

// Lines asked for with fragments are found as bytes, which the records give split at the title of
// their text: they say lines, and hold bytes with a flag.
uint32_t PointLayout(const ResultFetchRecord& head, uint32_t found_trace) {
  const bool splits_titles = head.trace == YKS_TRACE_LINES && found_trace == YKS_TRACE_BYTES;
  return splits_titles ? uint32_t{YKS_TRACE_BYTES} : head.trace;
}

Json ColumnReply(const Record& record, const RecordColumn& column, uint32_t found_trace) {
  Json reply = {{"name", ColumnName(record, column)},
                {"text", ToUtf8(column.text, record.head.charset)},
                {"present", column.head.is_present != 0},
                {"points", PointList(column.points, PointLayout(record.head, found_trace))}};
  // This tests the record's own trace, not the layout chosen above, so a record that says lines
  // but holds bytes gets its points without marked texts.
  if (record.head.trace == YKS_TRACE_BYTES) {
    Json& marked = reply["marked"] = Json::array();
    for (const tagYKU_HitPoint& point : column.points) {
      // The piece is cut from the column's text in the record's character set and converted only
      // afterwards, since conversion can change byte offsets.
      marked.push_back(ToUtf8(CoveredText(column, point), record.head.charset));
    }
  }
  return reply;
}

Json RecordReply(const Record& record, uint32_t found_trace) {
  const ResultFetchRecord& head = record.head;
  Json reply = {{"position", head.position},
                {"database", DatabaseName(record)},
                {"id", head.id},
                {"weight", double{head.weight}},
                {"missing", head.is_missing != 0},
                {"columns", Json::array()}};
  for (const RecordColumn& column : record.columns) {
    reply["columns"].push_back(ColumnReply(record, column, found_trace));
  }
  if (head.state != 0) reply["state"] = head.state;
  // The three search figures appear together or not at all; a reader of the reply must take their
  // absence as nothing evaluated.
  if (head.evaluated != 0) {
    reply.update({{"evaluated", head.evaluated},
                  {"estimated_hits", head.estimated_hits},
                  {"is_exhausted", head.is_exhausted != 0}});
  }
  return reply;
}

// Reads what a fetch and a direct read have in common, and makes the one or the other.
template <typename Request, typename Export>
void Deliver(Call& call, Request& request, Export* deliver) {
  // Set before the members are read, so that it is a default which the request's own charset
  // replaces.
  request.charset = Y_CHARSET_UTF8;
  ReadMembers(call, {KVO_MEMBER(line_marker), KVO_MEMBER(value_marker), KVO_MEMBER(charset),
                     KVO_MEMBER(length), KVO_MEMBER(columns)});
  // The request keeps only a pointer to these numbers, so the vector has to outlive the export
  // call.
  const std::vector<uint32_t> column_ids = ReadNumbers(call, "column_ids");
  const int32_t id_count = ReadCount(call, "column_id_count", column_ids.size());
  // The field is unsigned: without the clamp, a count of -1 would become 4294967295.
  request.column_id_count = static_cast<uint32_t>(std::max(id_count, 0));
  request.column_ids = column_ids.data();

  std::vector<Record> records;
  // CollectRecord gets the vector through the argument and fills it during the export call, so the
  // time noted for the export includes the collecting.
  request.callback = CollectRecord;
  request.argument = &records;
  OrRefuse(Timed(call, deliver, &request));
  // An export can succeed and still leave an error that ended the delivery early. Timed clears the
  // last error first, so one found here belongs to this call. The records collected up to then are
  // still sent, and the reply still counts as ok.
  if (const Refusal error = LastRefusal(); error.code != 0) {
    call.reply["stopped_by"] = {{"code", error.code}, {"prompt", error.prompt}};
  }
  Json& replies = call.reply["records"] = Json::array();
  // FoundTrace has to read the request after the export has run, because the engine writes the
  // trace back into it.
  for (const Record& record : records) replies.push_back(RecordReply(record, FoundTrace(request)));
}

std::vector<uint32_t> ReadPositions(Call& call) {
  // A list that is given wins over first and count even when it is empty, and then asks for no
  // positions.
  if (FindMember(call, "positions") != nullptr) return ReadNumbers(call, "positions");
  const auto count = ReadMember<int32_t>(call, "count");
  // Refused before the range is built, so that a short request cannot demand a huge allocation; 1
  // << 24 is 16777216 positions. A negative count becomes an empty range.
  if (count > kMostPositions) RefuseMember("count");
  return PositionRange(ReadMember<uint32_t>(call, "first"),
                       static_cast<size_t>(std::max(count, 0)));
}

}  // namespace

void FetchOperation(Call& call) {
  // Held here by name because the request points into it until Deliver returns.
  const std::vector<uint32_t> positions = ReadPositions(call);
  tagYKS_RETResultGet request{.user = ReadUser(call).id,
                              .position_count = ReadCount(call, "position_count", positions.size()),
                              .positions = positions.data()};
  ReadMembers(call, {KVO_MEMBER(result), KVO_MEMBER(trace), KVO_MEMBER(tolerate_missing),
                     KVO_MEMBER(bypass_cache), KVO_MEMBER(trace_documents), KVO_MEMBER(raw_weights),
                     KVO_MEMBER(filter_documents), KVO_MEMBER(join_lines), KVO_MEMBER(keep_lines),
                     KVO_MEMBER(skip_document_head), KVO_MEMBER(lead)});
  Deliver(call, request, YKF_GetRetrievalResult);
}

void DirectOperation(Call& call) {
  const std::vector<uint32_t> ids = ReadNumbers(call, "ids");
  tagYKS_RETDirect request{.id_count = ReadCount(call, "id_count", ids.size()), .ids = ids.data()};
  ReadMembers(call, {KVO_MEMBER(user_name), KVO_MEMBER(database), KVO_MEMBER(owner_name)});
  // The user member is needed only when user_name is left out. If it is a number that is nobody's,
  // the name stays null.
  if (request.user_name == nullptr) request.user_name = ReadUser(call).name;
  Deliver(call, request, YKF_RetrieveDBDirect);
}

void RetraceOperation(Call& call) {
  // Not const, because the export overwrites these stored points with the points it finds.
  std::vector<tagYKU_HitPoint> points = ReadStoredPoints(call);
  tagYKS_RETRetrace request{.charset = Y_CHARSET_UTF8,
                            .point_count = ReadCount(call, "point_count", points.size())};
  ReadMembers(call, {KVO_MEMBER(charset), KVO_MEMBER(text), KVO_MEMBER(trace)});
  // Conversion has to wait until charset has been read, and the length below counts the converted
  // bytes: é is two bytes in UTF-8 but one in Latin-1.
  request.text = KeepTextIn(call, request.text, request.charset);
  request.length = ReadCount(call, "length",
                             request.text != nullptr ? std::string_view(request.text).size() : 0);
  const int32_t count = Timed(call, YKF_RetraceRetrievalHit, &request, points.data());
  // Zero can mean no points or a failure; the last error, cleared by Timed before the call, tells
  // them apart.
  OrRefuse(count > 0 || Y_GetLastError() == 0);
  call.reply["points"] =
      PointList(std::span(points).first(static_cast<size_t>(count)), request.trace);
}

}  // namespace host
