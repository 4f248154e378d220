// Hosts on 32-bit Windows pass callbacks that clean up their own arguments, and a different calling
// convention is a different type to the compiler. Checked wherever the win32 build compiles this.

#include <type_traits>

#include "kvosearch.h"

#if defined(_WIN32) && UINTPTR_MAX == UINT32_MAX

#define KVO_STDCALL(type, result, ...) \
  static_assert(std::is_same_v<type, result(__attribute__((stdcall))*)(__VA_ARGS__)>, #type)

KVO_STDCALL(Y_ErrorHook, void, int32_t, uint32_t);
KVO_STDCALL(Y_ThreadProc, int, void*, void**);
KVO_STDCALL(YKF_TraceCallback, int, void*, const char*, size_t);
KVO_STDCALL(decltype(tagYKS_DATAFlt::interrupt), int, void*);
KVO_STDCALL(YKF_ProgressCallback, void, uint32_t, uint32_t);
KVO_STDCALL(YKF_RecordIdCallback, int, void*, uint32_t, uint32_t, const uint32_t*, uint32_t);
KVO_STDCALL(YKF_SortPageCallback, int, void*, const tagYKS_RETSortPage*);
KVO_STDCALL(YKF_RecordCallback, int, void*, const ResultFetchRecord*);
KVO_STDCALL(YKF_LoadCallback, int, void*, uint32_t, uintptr_t, uintptr_t);

#endif
