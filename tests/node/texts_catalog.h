// A database "d" of texts, one to a record, for tests of the operators over positions.
#pragma once

#include <string>
#include <vector>

#include "support/test_server.h"

// Record i holds the i-th text as its "body", searched by default, and i as its "n". `positions`
// is the body's kind of positions.
inline Json TextsCatalog(const std::vector<std::string>& texts, int positions = 7) {
  Json lines = Json::array();
  uint32_t n = 1;
  for (const std::string& text : texts) lines.push_back({{"body", text}, {"n", n++}});
  return {{"databases",
           {{{"name", "d"},
             {"default_column", "body"},
             {"columns",
              {{{"name", "body"}, {"type", "text"}, {"positions", positions}},
               {{"name", "n"}, {"type", "int32"}}}},
             {"records", lines}}}}};
}
