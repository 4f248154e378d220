// Takes in the records of a database and writes its files.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "load/change.h"
#include "load/index_builder.h"
#include "load/value_builder.h"

namespace kernel {

struct ColumnBuilder {
  ValueBuilder values;
  IndexBuilder index;
};

struct DatabaseBuilder {
  Database database;
  std::vector<ColumnBuilder> columns;
  // These two have an item for each record.
  std::vector<RecordState> states;
  std::vector<uint8_t> weight_bytes;  // of its texts together
};

DatabaseBuilder StartDatabase(Database database);

// New document formats are added to the catalog.
bool AddRecord(DatabaseBuilder& builder, Catalog& catalog, std::span<const tagYKS_LoadPiece> pieces,
               RecordState state);

bool WriteDatabase(DatabaseBuilder& builder, Change& change);

}  // namespace kernel
