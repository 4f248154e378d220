// The operations of a batch. Each reads its request, calls its export and fills the call's reply.
#pragma once

#include "batch/call.h"

namespace host {

// Those that answer with a report.
void SearchOperation(Call& call);
void WordsOperation(Call& call);
void ReportOperation(Call& call);
void ClassifyOperation(Call& call);

// Those that put a result in order or deliver it.
void SortOperation(Call& call);
void SortKeysOperation(Call& call);
void FetchOperation(Call& call);
void DirectOperation(Call& call);
void RetraceOperation(Call& call);

// Those that look after the histories, the cache and the databases.
void CheckOperation(Call& call);
void ResumeOperation(Call& call);
void LockOperation(Call& call);
void UnlockOperation(Call& call);
void RemoveOperation(Call& call);
void HistoryDirOperation(Call& call);
void SetHistoryDirOperation(Call& call);
void CacheStartOperation(Call& call);
void CacheLoadOperation(Call& call);
void CacheIdleOperation(Call& call);
void CacheShutOperation(Call& call);
void DeleteOperation(Call& call);

}  // namespace host
