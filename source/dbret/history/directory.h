// Where the histories are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kvo {

// An existing directory to hold them in place of the server's, until it is cleared.
bool HistBaseDirectorySet(const char* directory);
void HistBaseDirectoryClear();
// A user's directory with a separator at its end; user 0 gives that of all histories.
std::optional<std::string> HistDirectory(uint32_t user, bool create);

}  // namespace kvo
