// The file "%lu.DESC", from which a request can be run again.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "history/stored_request.h"

namespace kvo {

// Answers the size of the file. One that exists is replaced in one step.
std::optional<uint32_t> HistDescWrite(const std::string& path, const tagYKS_RetrieveDBRec& request,
                                      const tagYKS_ClassDBRec* classification);
// The request comes back without its statistics, its thread figure and its callbacks.
std::unique_ptr<StoredRequest> HistDescRead(const std::string& path);

}  // namespace kvo
