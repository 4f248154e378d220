// `kvo search`: one page of a search, for people.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "server.h"

namespace host {

// An empty text is an option that was not given.
struct SearchOptions {
  std::string sources;
  std::string query;
  std::string sort;  // default: by relevance
  std::string class_column;
  std::string statistics;
  std::string user;  // default: the catalog's first
  uint32_t page = 1;
  bool colour = false;  // hits are coloured, not bracketed
};

// False when the search, or that of one of its sources, was refused.
bool RunSearch(const Server& server, const SearchOptions& options, std::ostream& out,
               std::ostream& errors);

}  // namespace host
