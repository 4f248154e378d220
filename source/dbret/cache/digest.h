// The digests by which the cache knows a request again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "compile/search_context.h"

namespace kvo {

using Digest = std::array<uint8_t, 16>;

// Writes the request's two digest areas.
void QuerySignaturePrepare(tagYKS_RetrieveDBRec& request);
// The key of the whole request over its databases as they are now. None, and no error, for a
// request whose answer may change while they don't.
std::optional<Digest> QuerySignatureBuild(const SearchPlan& plan);

}  // namespace kvo
