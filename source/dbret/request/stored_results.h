// The bodies of the exports that work on a result in the history.
#pragma once

#include "history/report.h"

namespace kvo {

Report ResultReportGet(uint32_t user, ResultNumber number);
int32_t ResultCountGet(tagYKS_RETResultLock* lock);
ResultNumber ResultCheck(uint32_t user, ResultNumber number);
ResultNumber ResultResume(uint32_t user, ResultNumber number, uint32_t threads, tagHYTGROUP* group);
int32_t ResultSort(tagYKS_SortDBRec* request, tagHYTGROUP* group);
Report ResultClassify(const tagYKS_ClassDBRec* request, tagHYTGROUP* group);

}  // namespace kvo
