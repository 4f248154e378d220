// The columns of a database, from its definition.
#pragma once

#include "catalog/catalog.h"

namespace kernel {

// Sets the columns, their count and the default column.
bool DefineColumns(const tagYKS_DatabaseDef& def, Database& database);

}  // namespace kernel
