// Runs `kvo batch` as a process of its own, which the kit can make kill itself at a chosen write.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kill_test {

using Json = nlohmann::json;

// How a run of the program ended.
struct Ending {
  std::vector<Json> replies;  // those that the program wrote before it ended
  bool was_killed = false;
  std::string errors;  // what it wrote on stderr, the place of its kill among it
};

// Answers the requests one after the other on `home`, with `kill_at` > 0 the number of the file
// change before which the process kills itself. `scratch` holds the input and output files.
Ending RunBatch(const std::filesystem::path& home, const std::filesystem::path& scratch,
                const std::vector<Json>& requests, long long kill_at = 0);

// Makes `to` a copy of the folder `from`, as a restart after a crash would find it.
void CopyFolder(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace kill_test
