// Owners for what the kit and the kernel hand out.
#pragma once

#include <memory>
#include <span>
#include <utility>

#include "base/error.h"
#include "kvokernel.h"

namespace kvo {

template <auto Release>
struct ReleaseWith {
  template <typename T>
  void operator()(T* handle) const {
    Release(handle);
  }
};

template <typename T, auto Release>
using Owned = std::unique_ptr<T, ReleaseWith<Release>>;

template <typename T>
using KitBlock = Owned<T, Y_MemFree>;
using MemoryPool = Owned<tagHYMPOOL, Y_MemPoolClose>;
using Mutex = Owned<tagCRITMUTEX, Y_CloseCritMutex>;
using DataHandle = Owned<tagYKS_DATADesc, YKF_CloseDBData>;
using IndexHandle = Owned<tagYKS_INDEXDesc, YKF_CloseDBIndex>;
using IndexObject = Owned<tagIDXOBJECT, YKF_FreeDBIndexObject>;

// Holds a mutex for a scope. A null one, as work on a single thread has, is not held.
class MutexLock {
 public:
  explicit MutexLock(tagCRITMUTEX* mutex) : mutex_(mutex) {
    if (mutex_ != nullptr) Y_HoldCritMutex(mutex_);
  }
  ~MutexLock() {
    if (mutex_ != nullptr) Y_ReleaseCritMutex(mutex_);
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  tagCRITMUTEX* mutex_;
};

// Runs an action when the scope ends, unless it was dismissed. The action must not throw.
template <typename Action>
class ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ~ScopeExit() {
    if (armed_) action_();
  }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

  void Dismiss() { armed_ = false; }

 private:
  Action action_;
  bool armed_ = true;
};

// The terms that the kernel cut a text into.
struct LexicalResult {
  tagYKS_LEXRESULT result{};

  LexicalResult() = default;
  ~LexicalResult() { YKF_LexicalResultFree(&result); }
  LexicalResult(const LexicalResult&) = delete;
  LexicalResult& operator=(const LexicalResult&) = delete;

  std::span<const tagYKS_LEXTERM> terms() const { return {result.terms, result.count}; }
};

}  // namespace kvo
