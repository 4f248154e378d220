// The road of a record retrieval, from the request to the saved report.
#pragma once

#include "history/report.h"

namespace kvo {

// The body of YKF_RetrieveDBRecords.
Report RetrieveDBRecordsRun(tagYKS_RetrieveDBRec* request, tagHYTGROUP* group);
// `replaces` is the stored result of which this is a new run, if any.
Report RetrieveDBRecordsWork(tagYKS_RetrieveDBRec& request, tagHYTGROUP* group,
                             ResultNumber replaces);

}  // namespace kvo
