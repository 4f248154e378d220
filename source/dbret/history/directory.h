// Where the histories are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kvo {

// An existing directory to hold them in place of the server's.
bool HistBaseDirectorySet(const char* directory);
// A user's directory with a separator at its end; user 0 gives that of all histories.
std::optional<std::string> HistDirectory(uint32_t user, bool create);

}  // namespace kvo
