// The engine as a host runs it: started on a home, with threads to lend.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "kvosearch.h"
#include "refusal.h"

namespace host {

struct Server {
  std::string home;              // absolute, in UTF-8
  tagHYTGROUP* group = nullptr;  // lent to every request that can use one
};

// False with the kit's last error, and nothing left running. 0 threads lends no group.
bool StartServer(Server& server, const std::filesystem::path& home, uint32_t threads);
// Also shuts the cache.
void StopServer(Server& server);

struct ReportRelease {
  void operator()(tagYKS_RETReport* report) const { YKF_FreeRetrievalReport(report); }
};
using Report = std::unique_ptr<tagYKS_RETReport, ReportRelease>;

}  // namespace host
