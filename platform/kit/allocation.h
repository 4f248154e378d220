// The kit's own objects come from its allocator, so that they are counted and never throw.
#pragma once

#include <memory>
#include <new>

#include "jxrkit.h"

namespace kit {

// Notes that memory has run out, in the last error and for Y_MemOverflow.
std::nullptr_t OutOfMemory();

template <typename T>
struct Deleter {
  void operator()(T* object) const {
    object->~T();
    Y_MemFree(object);
  }
};

template <typename T>
using Owned = std::unique_ptr<T, Deleter<T>>;

// A default-initialised T followed by `extra` bytes; null when memory has run out.
template <typename T>
Owned<T> Make(size_t extra = 0) {
  void* memory = Y_MemAlloc(sizeof(T) + extra, 0);
  return Owned<T>(memory ? new (memory) T : nullptr);
}

}  // namespace kit
