// What kind a column is, how it is found in a database or through a view, and who may read it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "kvokernel.h"

namespace kvo {

// Each takes a column's `type` text.
inline bool IsTextType(const char* type) { return AsciiUpper(type[0]) == 'P'; }
inline bool IsStringType(const char* type) { return AsciiUpper(type[0]) == 'C'; }
inline bool IsNumberType(const char* type) { return AsciiUpper(type[0]) == 'N'; }
inline bool IsBinaryType(const char* type) { return AsciiUpper(type[0]) == 'B'; }
inline bool IsDateType(const char* type) { return AsciiUpper(type[1]) == 'A'; }
inline bool IsDocumentType(const char* type) { return AsciiUpper(type[1]) == 'O'; }
// Whether its index keeps where the words stand.
inline bool IsPositionalType(const char* type) { return IsTextType(type) || IsDocumentType(type); }

// A database as one user reaches it: directly, or as a member of a view.
struct ColumnSource {
  uint32_t user = 0;
  uint32_t group = 0;
  uint32_t view = 0;
  uint32_t database = 0;
  bool unrestricted = false;  // every column is known to be readable
};

// Whether all of a database or view is open to the user by ownership or publicity alone.
bool IsOpenToUser(const tagYKS_UserDict& user, uint32_t owner, bool is_public);

// Finds a column by id, or by name when the id is 0. Through a view both are the view's, and a
// column that this member lacks is found with id 0.
bool LookUpColumn(const ColumnSource& source, uint32_t id, std::string_view name,
                  tagYKS_ColumnDict& column);
// Every column that the source has, in its order.
std::optional<std::vector<tagYKS_ColumnDict>> ListColumns(const ColumnSource& source);

// The one access rule for whatever is searched, listed, sorted on, classified, summed or delivered.
bool MayReadColumn(const ColumnSource& source, const tagYKS_ColumnDict& column);
// The same, failing with kAccessDenied.
bool ColumnReadCheck(const ColumnSource& source, const tagYKS_ColumnDict& column);
// Fails likewise unless some column is readable.
bool ColumnReadableAny(const ColumnSource& source);

// "owner.name" of the view or the database, for a prompt.
std::string SourceName(const ColumnSource& source);

}  // namespace kvo
