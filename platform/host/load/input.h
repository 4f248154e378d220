// The files that a load reads, and how it tells where a fault lies in them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "load/json_node.h"

namespace host {

// What a load throws once it knows the place.
struct LoadFault {
  std::filesystem::path file;
  uint64_t line = 0;  // 0: the file as a whole
  std::string reason;
};

std::string PathText(const std::filesystem::path& path);

// The file that `name` names, relative to `folder`.
std::filesystem::path NamedPath(const std::filesystem::path& folder, const JsonNode& name);

// These reject `name` when the file cannot be read.
std::ifstream OpenInput(const std::filesystem::path& path, const JsonNode& name);
std::string ReadInput(const std::filesystem::path& path, const JsonNode& name);

// The kernel's last error, in words.
std::string KernelReason();

// Rejects the node with that, unless the call succeeded.
void Check(int succeeded, const JsonNode& node);

}  // namespace host
