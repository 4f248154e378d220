// Checks what a load defines, and enters it into the catalog in place of its namesake.
#pragma once

#include <string_view>

#include "catalog/catalog.h"

namespace kernel {

bool DefineConfig(Catalog& catalog, const tagYKS_ConfigDef& def);
bool DefineUser(Catalog& catalog, const tagYKS_UserDef& def);
bool DefineGroup(Catalog& catalog, std::string_view name);
bool DefineGrant(Catalog& catalog, const tagYKS_GrantDef& def);
bool DefineView(Catalog& catalog, const tagYKS_ViewDef& def);

// A database is entered only when its files are written. Until then it refers to the old ones.
bool DefineDatabase(Catalog& catalog, const tagYKS_DatabaseDef& def, Database& database);
// The views over it follow its new columns.
void EnterDatabase(Catalog& catalog, Database database);

// An empty name is that of plain text. Null on failure.
const Format* DefineFormat(Catalog& catalog, std::string_view name);

}  // namespace kernel
