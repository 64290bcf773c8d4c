#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

// The heap of a modern process is not the figure to plan by: the budget is
// fixed so runs behave the same on every machine.
uint32_t AvailableMemory() { return kMemoryBudget; }

namespace {

#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;  // Linux's number, for older headers
#endif

size_t WholePages(size_t bytes) {
  const long page = sysconf(_SC_PAGESIZE);
  const size_t size = page > 0 ? static_cast<size_t>(page) : 4096;
  return (bytes + size - 1) / size * size;
}

}  // namespace

void* AllocateWritableBlock(size_t bytes) {
  if (bytes == 0) return nullptr;
  const long page = sysconf(_SC_PAGESIZE);
  const size_t alignment = page > 0 ? static_cast<size_t>(page) : 4096;
  void* block = std::aligned_alloc(alignment, WholePages(bytes));
  // The pages in one call instead of one fault each; a kernel without it
  // (before 5.14) faults them in as they are written, as any heap memory.
  // The block goes back to the heap, not to the system, so freeing it
  // costs no unmapping.
  if (block != nullptr) madvise(block, WholePages(bytes), kPopulateWrite);
  return block;
}

void FreeWritableBlock(void* block, size_t) { std::free(block); }

}  // namespace platform
