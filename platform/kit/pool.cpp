#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "allocation.h"

// The address sanitizer is told which bytes of a block are allotted, so that it sees overruns.
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)0)
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)0)
#endif

namespace kit {
namespace {

constexpr size_t kAlignment = alignof(std::max_align_t);

// Stands at the start of a block, and in a unit that was given back.
struct Link {
  Link* next;
};

}  // namespace
}  // namespace kit

using namespace kit;

struct tagHYMPOOL {
  size_t unit;  // 0 when allotments have any size
  size_t block_size;
  size_t* total;
  size_t held;
  Link* blocks;
  Link* spare_units;
  char* room;  // the unused end of the current block
  size_t room_size;
};

namespace {

char* TakeBlock(tagHYMPOOL& pool, size_t size) {
  // Not every C library aligns a block for any type, hence the second alignment's worth.
  size_t space = size + 2 * kAlignment;
  auto* block = static_cast<Link*>(Y_MemAlloc(space, 0));
  if (!block) return nullptr;
  block->next = std::exchange(pool.blocks, block);
  pool.held += size;
  if (pool.total) *pool.total += size;

  void* start = block + 1;
  space -= sizeof(Link);
  ASAN_POISON_MEMORY_REGION(start, space);
  return static_cast<char*>(std::align(kAlignment, size, start, space));
}

void* Carve(tagHYMPOOL& pool, size_t size) {
  if (size > PTRDIFF_MAX) return OutOfMemory();
  size = (std::max<size_t>(size, 1) + kAlignment - 1) / kAlignment * kAlignment;
  if (size > pool.room_size) {
    if (size > pool.block_size) return TakeBlock(pool, size);
    char* block = TakeBlock(pool, pool.block_size);
    if (!block) return nullptr;
    pool.room = block;
    pool.room_size = pool.block_size;
  }
  pool.room_size -= size;
  return std::exchange(pool.room, pool.room + size);
}

}  // namespace

tagHYMPOOL* Y_MemPoolBuild(size_t unit, size_t block_size, size_t* total) {
  Owned<tagHYMPOOL> pool = Make<tagHYMPOOL>();
  if (!pool) return nullptr;
  *pool = {.unit = unit > 1 ? std::max(unit, sizeof(Link)) : 0,
           .block_size = std::min<size_t>(block_size, PTRDIFF_MAX),
           .total = total};
  return pool.release();
}

void* Y_MemPoolAllot(tagHYMPOOL* pool, size_t size, int zero) {
  if (pool->unit) size = pool->unit;
  void* allotment = pool->spare_units ? std::exchange(pool->spare_units, pool->spare_units->next)
                                      : Carve(*pool, size);
  if (!allotment) return nullptr;
  ASAN_UNPOISON_MEMORY_REGION(allotment, size);
  return zero ? std::memset(allotment, 0, size) : allotment;
}

void Y_MemPoolReuse(tagHYMPOOL* pool, void* allotment) {
  if (!pool->unit || !allotment) return;
  pool->spare_units = new (allotment) Link{pool->spare_units};
  ASAN_POISON_MEMORY_REGION(pool->spare_units + 1, pool->unit - sizeof(Link));
}

void Y_MemPoolReset(tagHYMPOOL* pool) {
  if (!pool) return;
  while (pool->blocks) Y_MemFree(std::exchange(pool->blocks, pool->blocks->next));
  if (pool->total) *pool->total -= pool->held;
  *pool = {.unit = pool->unit, .block_size = pool->block_size, .total = pool->total};
}

void Y_MemPoolClose(tagHYMPOOL* pool) {
  Y_MemPoolReset(pool);
  Y_MemFree(pool);
}
