// Retrieving index words instead of records.
#pragma once

#include "history/report.h"

namespace kvo {

// The body of YKF_RetrieveDBWords.
Report RetrieveDBWordsWork(const tagYKS_RetrieveDBWord& request);

}  // namespace kvo
