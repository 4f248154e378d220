/*
 * Finds and lists the columns of a database or view and decides which of them a user may read. A
 * nonzero view in the ColumnSource sends lookups to the kernel's view calls, and the rights check
 * then goes by view and view column instead of database and column. Refusals are recorded with the
 * source's name as the prompt.
 */
#include "base/column.h"

#include <algorithm>

#include "base/error.h"

namespace kvo {
namespace {

// Rights on a view name the view's columns.
uint32_t IdForRights(const ColumnSource& source, const tagYKS_ColumnDict& column) {
  return source.view != 0 ? column.view_column_id : column.id;
}

bool DenyAccess(const ColumnSource& source, uint32_t column) {
  std::string prompt = SourceName(source);
  // Id 0 stands for the source as a whole, as ColumnReadableAny passes it; otherwise the prompt
  // reads like owner.name(ColumnID:7).
  if (column != 0) prompt += "(ColumnID:" + std::to_string(column) + ")";
  return Fail(ErrorCode::kAccessDenied, prompt);
}

template <typename Dictionary>
std::string QualifiedName(const Dictionary& dictionary) {
  std::string name(FieldText(dictionary.owner_name));
  if (!name.empty()) name += '.';
  return name.append(FieldText(dictionary.name));
}

}  // namespace

bool IsOpenToUser(const tagYKS_UserDict& user, uint32_t owner, bool is_public) {
  if (is_public || owner == user.id || user.is_administrator) return true;
  // Group 0 is no group: without this test, two users with group 0 would count as sharing one.
  if (!user.shares_group || user.group == 0) return false;
  const ErrorLock lock;
  tagYKS_UserDict owning_user{};
  return YKF_GetUserDict(owner, nullptr, &owning_user) && owning_user.group == user.group;
}

bool LookUpColumn(const ColumnSource& source, uint32_t id, std::string_view name,
                  tagYKS_ColumnDict& column) {
  const std::string terminated(name);
  if (source.view != 0) {
    return YKF_GetOnticColumnDict(source.view, id, terminated.c_str(), source.database, &column);
  }
  return YKF_GetColumnDict(source.database, id, terminated.c_str(), &column);
}

std::optional<std::vector<tagYKS_ColumnDict>> ListColumns(const ColumnSource& source) {
  std::vector<tagYKS_ColumnDict> columns;
  // The record is also the cursor: it starts zeroed and goes into the next call as the last one
  // left it.
  for (tagYKS_ColumnDict column{};;) {
    const int step = source.view != 0
                         ? YKF_GetOnticColumnNext(source.view, source.database, &column)
                         : YKF_GetColumnNext(source.database, &column);
    if (step < 0) return std::nullopt;
    if (step == 0) return columns;
    if (column.id != 0) columns.push_back(column);
  }
}

bool MayReadColumn(const ColumnSource& source, const tagYKS_ColumnDict& column) {
  return source.unrestricted || column.is_public ||
         YKF_CheckAccessToken(source.user, source.group, source.view,
                              source.view != 0 ? 0 : source.database, IdForRights(source, column));
}

bool ColumnReadCheck(const ColumnSource& source, const tagYKS_ColumnDict& column) {
  return MayReadColumn(source, column) || DenyAccess(source, IdForRights(source, column));
}

bool ColumnReadableAny(const ColumnSource& source) {
  if (source.unrestricted) return true;
  const auto columns = ListColumns(source);
  if (!columns) return false;
  // MayReadColumn rather than ColumnReadCheck, so that no denial is recorded for single columns.
  // One for the whole source follows if none is readable, also when the list is empty.
  const auto readable = [&](const auto& column) { return MayReadColumn(source, column); };
  return std::any_of(columns->begin(), columns->end(), readable) || DenyAccess(source, 0);
}

std::string SourceName(const ColumnSource& source) {
  // Keeps a failed name lookup from leaving an error. It ends on return, before DenyAccess records
  // the denial.
  const ErrorLock lock;
  if (source.view != 0) {
    tagYKS_ViewDict view{};
    YKF_GetViewDict(source.view, nullptr, nullptr, &view);
    return QualifiedName(view);
  }
  tagYKS_DatabaseDict database{};
  YKF_GetDatabaseDict(source.database, nullptr, nullptr, &database);
  return QualifiedName(database);
}

}  // namespace kvo
