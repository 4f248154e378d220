#include "server.h"

namespace host {
namespace {

// When recency counts, a record loses a fifth of its relevance as it passes each of these ages.
constexpr float kAgeFactor = 0.8F;
constexpr uint32_t kAgeLimitDays[YKS_AGE_LIMITS] = {7, 30, 91, 365, 1095};

}  // namespace

bool StartServer(Server& server, const std::filesystem::path& home, uint32_t threads) {
  std::error_code ignored;
  const std::u8string path = std::filesystem::absolute(home, ignored).u8string();
  server.home.assign(path.begin(), path.end());
  if (!YKF_OpenHome(server.home.c_str())) return false;
  if (YKF_InitRetrieResource(kAgeFactor, kAgeLimitDays) &&
      (threads == 0 || (server.group = Y_CreateThreadGroup(threads)) != nullptr)) {
    return true;
  }
  Y_LockupError();
  StopServer(server);
  Y_UnlockError();
  return false;
}

void StopServer(Server& server) {
  if (server.group != nullptr) Y_CloseThreadGroup(server.group);
  server.group = nullptr;
  YKF_ShutRetrievalCache();
  YKF_FreeRetrieResource();
  YKF_CloseHome();
}

}  // namespace host
