// Loads one database of a catalog.
#pragma once

#include <filesystem>

#include "kvokernel.h"
#include "load.h"
#include "load/json_node.h"

namespace host {

// `folder` is the catalog's.
void LoadDatabase(tagYKS_LOAD* load, const JsonNode& database, const std::filesystem::path& folder,
                  const LoadObserver& observer);

}  // namespace host
