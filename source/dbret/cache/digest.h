// The digests by which the cache knows a request again. They mean nothing outside the process.
#pragma once

#include <optional>

#include "base/md5.h"
#include "compile/search_context.h"

namespace kvo {

// Writes the request's two digest areas: one of the options under which an expression is
// evaluated, and one of those together with the query, its sort keys and its statistics.
void QuerySignaturePrepare(tagYKS_RetrieveDBRec& request);

// The key of the whole request over its databases as they are now. None, and no error, for a
// request whose order depends on the time of day.
std::optional<Digest> QuerySignatureBuild(const SearchPlan& plan);

// The key, in the context's database, of the expression with that signature, or without one of the
// request's whole section. None when the request has no digests.
std::optional<Digest> QuerySignatureAddTree(const SearchContext& context, const Digest* signature);

}  // namespace kvo
