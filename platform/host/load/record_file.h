// Reads the records of a database from JSON Lines and hands them to the kernel.
#pragma once

#include <filesystem>
#include <vector>

#include "kvokernel.h"
#include "load.h"
#include "load/json_node.h"

namespace host {

// What tells how a database's records are to be read.
struct RecordSchema {
  const tagYKS_DatabaseDef& database;
  std::vector<const char*> formats;  // of each column's documents, unless they name their own
  std::filesystem::path folder;      // to which the names of files are relative
};

// `name` names the file. Answers how far it got, which is to the end.
LoadProgress LoadRecords(tagYKS_LOAD* load, const RecordSchema& schema, const JsonNode& name,
                         const LoadObserver& observer);

}  // namespace host
