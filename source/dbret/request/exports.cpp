// The library's 23 functions. Each starts with a clear last error and lets no exception out.

#include "base/watch.h"
#include "cache/cache.h"
#include "deliver/deliver.h"
#include "history/directory.h"
#include "history/rethistkit.h"
#include "kvosearch.h"
#include "order/order.h"
#include "request/records.h"
#include "request/resources.h"
#include "request/stored_results.h"
#include "request/words.h"

namespace kvo {
namespace {

// Goes with the error raised when the host passes no buffer for the directory.
constexpr int32_t kNoBufferMark = 4000;
constexpr int32_t kBadWordRequestMark = 5001;

// Result is deduced from the failure value, so that literal decides what the host gets: with false
// the body's answer becomes a bool and reaches C as 0 or 1, with -1 or 0 it stays an integer. The
// error is cleared before the body runs, so an error found afterwards belongs to this call.
template <typename Result, typename Body>
Result Export(Result failure, Body&& body) {
  Y_ClearError();
  return Guarded(failure, body);
}

// The result type is spelled out because nullptr alone would deduce std::nullptr_t. release()
// hands the report to the host as a raw pointer, which YKF_FreeRetrievalReport later takes back;
// an empty report becomes a null pointer.
template <typename Body>
tagYKS_RETReport* ExportReport(Body&& body) {
  return Export<tagYKS_RETReport*>(nullptr, [&] { return body().release(); });
}

// A function that answers nothing leaves the last error of the call before it.
void ExportQuietly(void (*body)()) {
  // Declared before the guarded call, so it is destroyed after it and covers the whole body.
  // Y_ClearError is deliberately absent here, unlike in Export.
  const ErrorLock lock;
  // Guarded needs a value to return, so the body is wrapped to yield one that is then dropped.
  Guarded(false, [&] {
    body();
    return true;
  });
}

// The buffer must hold Y_PATH_SIZE bytes. It is written only after all checks have passed, so a
// failure leaves it as it was.
bool CopyHistDirectory(char* out, uint32_t user, bool create) {
  if (out == nullptr) return FailAtMark(ErrorCode::kUnexpected, kNoBufferMark);
  const std::optional<std::string> directory = HistDirectory(user, create);
  if (!directory) return false;
  // The terminating zero needs a byte too, so the longest path that fits has Y_PATH_SIZE - 1
  // characters.
  if (directory->size() >= Y_PATH_SIZE) return Fail(ErrorCode::kDirectoryTooLong, *directory);
  std::copy_n(directory->c_str(), directory->size() + 1, out);
  return true;
}

// The request is tested before its query is read, and the work function takes a reference, so null
// must be stopped here. The empty report reaches the host as a null pointer with the error set.
Report RetrieveWords(const tagYKS_RetrieveDBWord* request) {
  if (request != nullptr && request->query != nullptr) return RetrieveDBWordsWork(*request);
  FailAtMark(ErrorCode::kBadArgument, kBadWordRequestMark);
  return nullptr;
}

}  // namespace
}  // namespace kvo

using kvo::Export;
using kvo::ExportQuietly;
using kvo::ExportReport;

int YKF_InitRetrieResource(float age_factor, const uint32_t age_limits[YKS_AGE_LIMITS]) {
  return Export(false, [&] { return kvo::EngineStart(age_factor, age_limits); });
}

void YKF_FreeRetrieResource(void) { ExportQuietly(kvo::EngineStop); }

int YKF_SetRetievalTempDir(const char* directory) {
  return Export(false, [&] { return kvo::HistBaseDirectorySet(directory); });
}

int YKF_GetRetievalHistDir(char directory[Y_PATH_SIZE], uint32_t user, int create) {
  return Export(false, [&] { return kvo::CopyHistDirectory(directory, user, create != 0); });
}

int32_t YKF_StartRetrievalCache(const tagYKS_RETCacheCFG* config) {
  return Export(-1, [&] { return kvo::CacheStart(config); });
}

// A lambda without captures converts to the plain function pointer that ExportQuietly takes.
void YKF_ShutRetrievalCache(void) {
  ExportQuietly([] { kvo::CacheShut(); });
}

int32_t YKF_LoadRetrievalCache(const tagYKS_RETSource* source, const char* column,
                               YKF_LoadCallback callback, void* argument) {
  return Export(-1, [&] { return kvo::CacheLoad(source, column, callback, argument); });
}

void YKF_IdleRetrievalCache(void) { ExportQuietly(kvo::CacheIdle); }

// The lease is made inside the body, so an exception from it is caught as well, and it lasts until
// the run has returned its report.
tagYKS_RETReport* YKF_RetrieveDBRecords(tagYKS_RetrieveDBRec* request, tagHYTGROUP* group) {
  return ExportReport([&] {
    const kvo::GroupLease lease(group);
    return kvo::RetrieveDBRecordsRun(request, lease.group());
  });
}

tagYKS_RETReport* YKF_RetrieveDBWords(const tagYKS_RetrieveDBWord* request) {
  return ExportReport([&] { return kvo::RetrieveWords(request); });
}

tagYKS_RETReport* YKF_GetRetrievalReport(uint32_t user, uint16_t result) {
  return ExportReport([&] { return kvo::ResultReportGet(user, result); });
}

// The local owner frees the report when it goes out of scope, so a host may pass each report only
// once.
void YKF_FreeRetrievalReport(tagYKS_RETReport* report) { const kvo::Report owned(report); }

uint16_t YKF_CheckRetrievalHist(uint32_t user, uint16_t result) {
  return Export(kvo::kNoResult, [&] { return kvo::ResultCheck(user, result); });
}

uint16_t YKF_ResumeRetrievalHist(uint32_t user, uint16_t result, uint32_t threads,
                                 tagHYTGROUP* group) {
  return Export(kvo::kNoResult, [&] {
    const kvo::GroupLease lease(group);
    return kvo::ResultResume(user, result, threads, lease.group());
  });
}

int YKF_RemoveRetrievalHist(uint32_t user, uint16_t result) {
  return Export(false, [&] { return kvo::HistRemove(user, result); });
}

int32_t YKF_LockupRetrievalResult(tagYKS_RETResultLock* lock) {
  return Export(-1, [&] { return kvo::ResultCountGet(lock); });
}

// Does nothing and leaves the last error untouched.
void YKF_UnlockRetrievalResult(uint32_t /*user*/, uint16_t /*result*/) {}

int32_t YKF_SortRetrievalResult(tagYKS_SortDBRec* request, tagHYTGROUP* group) {
  return Export(-1, [&] {
    const kvo::GroupLease lease(group);
    return kvo::ResultSort(request, lease.group());
  });
}

tagYKS_RETReport* YKF_ClassRetrievalResult(const tagYKS_ClassDBRec* request, tagHYTGROUP* group) {
  return ExportReport([&] {
    const kvo::GroupLease lease(group);
    return kvo::ResultClassify(request, lease.group());
  });
}

// The failure value is the integer 0, not false, so a result above 1 would reach the host without
// being reduced to 1.
int YKF_GetRetrievalSort(const tagYKS_RETSortGet* request) {
  return Export(0, [&] { return kvo::SortVectorRead(request); });
}

int YKF_GetRetrievalResult(tagYKS_RETResultGet* request) {
  return Export(false, [&] { return kvo::ResultFetchRun(request); });
}

int YKF_RetrieveDBDirect(const tagYKS_RETDirect* request) {
  return Export(false, [&] { return kvo::DirectFetchRun(request); });
}

int32_t YKF_RetraceRetrievalHit(const tagYKS_RETRetrace* request, tagYKU_HitPoint* points) {
  return Export(0, [&] { return kvo::HitRetraceRun(request, points); });
}
