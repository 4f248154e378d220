// Handing records to the host: the bodies of three exports, which check their own arguments.
#pragma once

#include "kvosearch.h"

namespace kvo {

bool ResultFetchRun(tagYKS_RETResultGet* request);
bool DirectFetchRun(const tagYKS_RETDirect* request);
int32_t HitRetraceRun(const tagYKS_RETRetrace* request, tagYKU_HitPoint* points);

}  // namespace kvo
