// The files of a home: "CATALOG", and the numbered files that it refers to.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/catalog.h"

namespace kernel {

inline std::string CatalogPath(const std::string& home) { return home + "/CATALOG"; }

inline std::string NumberedPath(const std::string& home, uint32_t number) {
  return home + "/DATA." + std::to_string(number);
}

bool ReadCatalog(const std::string& path, Catalog& catalog);
bool WriteCatalog(const std::string& path, const Catalog& catalog);

}  // namespace kernel
