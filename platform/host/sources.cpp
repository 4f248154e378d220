/*
 * Splits a list of names into request entries; spaces separate as commas do, and empty pieces are
 * dropped.
 */
#include "sources.h"

#include <algorithm>

#include "refusal.h"

namespace host {
namespace {

void SetName(char (&field)[YKS_NAME_SIZE], std::string_view name) {
  if (name.size() >= sizeof field) throw Refusal{Y_ERROR_ARGUMENT, std::string(name)};
  // No terminating zero is written: the entry starts zeroed, and the size check leaves room for
  // one.
  name.copy(field, name.size());
}

}  // namespace

std::vector<RequestDatabaseEntry> ParseSources(std::string_view names) {
  std::vector<RequestDatabaseEntry> sources;
  while (!names.empty()) {
    std::string_view name = names.substr(0, names.find_first_of(", "));
    // The last name has no separator to remove, hence the minimum.
    names.remove_prefix(std::min(name.size() + 1, names.size()));
    if (name.empty()) continue;
    RequestDatabaseEntry& source = sources.emplace_back();
    if (const size_t dot = name.find('.'); dot != name.npos) {
      SetName(source.owner_name, name.substr(0, dot));
      name.remove_prefix(dot + 1);
    }
    SetName(source.name, name);
  }
  return sources;
}

}  // namespace host
