/*
 * Builds the path of a history directory in one fixed buffer, starting from the directory set for
 * the process or else from the server's configuration. Each level is appended, created if wanted,
 * and closed with a separator, so that the next name can follow directly. User 1000 gets HIST,
 * then 1000 % 256 = 232, then 1000.
 */
#include "history/directory.h"

#include <cstring>

#include "base/error.h"
#include "base/text.h"

namespace kvo {
namespace {

constexpr size_t kBaseDirectorySize = 128;
constexpr uint32_t kUserFolders = 256;

char g_base_directory[kBaseDirectorySize];

bool Descend(char (&path)[Y_PATH_SIZE], const std::string& name, bool create) {
  const size_t length = std::strlen(path);
  // The `>=` keeps a byte for the ending zero, which the copy below takes along.
  if (length + name.size() >= sizeof(path)) return Fail(ErrorCode::kDirectoryTooLong, path);
  std::memcpy(path + length, name.c_str(), name.size() + 1);
  if (create && !Y_IsValidFilePath(path) && !Y_CreateDir(path)) return false;
  return Y_AppendSubdirSymbol(path);
}

}  // namespace

bool HistBaseDirectorySet(const char* directory) {
  const std::string_view text = TextOf(directory);
  if (text.empty()) return Fail(ErrorCode::kBadDirectory);
  if (text.size() >= kBaseDirectorySize) return Fail(ErrorCode::kDirectoryTooLong, text);
  tagHYFSTATUS status{};
  if (!Y_GetFileStatus(directory, &status, Y_ERROR_DIRECTORY)) return false;
  if (!status.is_directory) return Fail(ErrorCode::kBadDirectory, text);
  // Stored only after all the checks, so a refused directory leaves the earlier one in force.
  SetField(g_base_directory, text);
  return true;
}

std::optional<std::string> HistDirectory(uint32_t user, bool create) {
  tagYKS_ConfigInfo config;
  auto& path = config.directory;
  if (g_base_directory[0] != '\0') {
    SetField(path, g_base_directory);
  } else if (!YKF_GetConfigInfo(&config)) {
    return std::nullopt;
  }
  if (!Y_AppendSubdirSymbol(path) || !Descend(path, "HIST", create)) return std::nullopt;
  if (user != 0 && !(Descend(path, std::to_string(user % kUserFolders), create) &&
                     Descend(path, std::to_string(user), create))) {
    return std::nullopt;
  }
  return path;
}

}  // namespace kvo
