// Reads given records of one database, without a query or a history.
#include "deliver/deliver.h"
#include "deliver/record_reader.h"

namespace kvo {
namespace {

constexpr int32_t kMarkBadRequest = 5101;

// The source goes on to the column lookup and the reader; the database entry is handed back too,
// because the caller still needs its column count. A null user name is looked up as an empty one.
bool FindSource(const tagYKS_RETDirect& request, ColumnSource& source,
                tagYKS_DatabaseDict& database) {
  tagYKS_UserDict user{};
  const std::string name(FieldText(request.database));
  const std::string owner_name(FieldText(request.owner_name));
  if (!YKF_GetUserDict(0, request.user_name != nullptr ? request.user_name : "", &user) ||
      !YKF_GetDatabaseDict(0, name.c_str(), owner_name.c_str(), &database)) {
    return false;
  }
  source = {.user = user.id,
            .group = user.group,
            .database = database.id,
            .unrestricted = IsOpenToUser(user, database.owner, database.is_public != 0)};
  return true;
}

std::optional<RecordReader> OpenReader(const tagYKS_RETDirect& request,
                                       const ColumnSource& source) {
  auto columns = ColumnListResolve(
      source, ColumnChoiceOf(request.column_ids, request.column_id_count, request.columns));
  // A list that cannot be resolved ends here with no error added, while one that resolves to no
  // columns is reported as denied access.
  if (!columns) return std::nullopt;
  if (columns->empty()) {
    Fail(ErrorCode::kAccessDenied, SourceName(source));
    return std::nullopt;
  }
  const ValueForm form{FieldText(request.line_marker), FieldText(request.value_marker),
                       request.charset, std::max(request.length, 0)};
  return RecordReaderOpen(source, std::move(*columns), form, /*through_cache=*/false);
}

bool DeliverRecords(const tagYKS_RETDirect& request, RecordReader& reader) {
  // A negative length becomes 0, which the rules take as no limit; cast as it is, it would turn
  // into a huge budget.
  const ExcerptRules rules{.charset = reader.database().charset,
                           .budget = static_cast<size_t>(std::max(request.length, 0))};
  uint32_t accepted = 0;
  for (const RecordId id : std::span(request.ids, static_cast<size_t>(request.id_count))) {
    PreparedRecord record{{.database = reader.source.database,
                           .position = accepted + 1,
                           .id = id,
                           .charset = rules.charset}};
    // A failed read ends the run at once, and the records accepted before it still count in the
    // outcome.
    if (!RecordRead(reader, record)) return DeliveryOutcome(accepted, true);
    for (size_t i = 0; i < record.values.size(); ++i) {
      ColumnPlainCut(record.values[i], rules, record.columns[i]);
    }
    // A record that is not taken stays uncounted: after two accepted ones and a refusal at
    // position 3, the outcome is given 2.
    if (!RecordDeliver(reader, record, request.callback, request.argument)) break;
    ++accepted;
  }
  return DeliveryOutcome(accepted, false);
}

}  // namespace

bool DirectFetchRun(const tagYKS_RETDirect* request) {
  // DeliverRecords relies on the count being positive, since it casts it to an unsigned size.
  if (request == nullptr || request->callback == nullptr || request->ids == nullptr ||
      request->id_count < 1) {
    return FailAtMark(ErrorCode::kBadArgument, kMarkBadRequest);
  }
  ColumnSource source;
  tagYKS_DatabaseDict database{};
  if (!FindSource(*request, source, database)) return false;
  // Without columns there is nothing to hand over, so the run succeeds and no callback is made.
  if (database.column_count == 0) return true;
  std::optional<RecordReader> reader = OpenReader(*request, source);
  return reader && DeliverRecords(*request, *reader);
}

}  // namespace kvo
