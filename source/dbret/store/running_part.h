// A process-wide part of the running cache that a shut drops while requests may still use it.
#pragma once

#include <memory>
#include <utility>

#include "base/guards.h"

namespace kvo {

// Whoever uses the part holds a reference of its own, taken under the slot's mutex, so that the
// part lives until its last user lets go. Null while the cache is not running.
template <typename Part>
class RunningPart {
 public:
  std::shared_ptr<Part> Get() const {
    const MutexLock lock(SlotMutex());
    return part_;
  }

  // The part that is replaced is freed outside the mutex, when nobody else holds it.
  void Set(std::shared_ptr<Part> part) {
    {
      const MutexLock lock(SlotMutex());
      part_.swap(part);
    }
  }

 private:
  static tagCRITMUTEX* SlotMutex() {
    static const Mutex mutex(OrUnwind(Y_CreateCritMutex()));
    return mutex.get();
  }

  std::shared_ptr<Part> part_;
};

}  // namespace kvo
