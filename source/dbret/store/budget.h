// How much memory the cache may hold, and how much it does.
#pragma once

#include <atomic>
#include <cstdint>

namespace kvo {

// In bytes. All are 0 while the cache is not running.
struct CacheBudget {
  std::atomic<uint64_t> configured = 0;
  std::atomic<uint64_t> total = 0;  // the databases' entries and the file system's reserve
  std::atomic<uint64_t> files = 0;  // the blocks of memory files
};

inline constinit CacheBudget cache_budget;

inline bool CacheHasRoom(uint64_t bytes = 0) {
  return cache_budget.total + cache_budget.files + bytes < cache_budget.configured;
}

// Bytes that count towards the budget's total for as long as this lives.
class CacheCharge {
 public:
  explicit CacheCharge(uint64_t bytes = 0) { Add(bytes); }
  ~CacheCharge() { Remove(bytes_); }
  CacheCharge(const CacheCharge&) = delete;
  CacheCharge& operator=(const CacheCharge&) = delete;

  void Add(uint64_t bytes) {
    bytes_ += bytes;
    cache_budget.total += bytes;
  }
  void Remove(uint64_t bytes) {
    bytes_ -= bytes;
    cache_budget.total -= bytes;
  }
  uint64_t bytes() const { return bytes_; }

 private:
  uint64_t bytes_ = 0;
};

}  // namespace kvo
