#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

// The heap of a modern process is not the figure to plan by: the budget is
// fixed so runs behave the same on every machine.
uint32_t AvailableMemory() { return kMemoryBudget; }

namespace {

size_t WholePages(size_t bytes) {
  const long page = sysconf(_SC_PAGESIZE);
  const size_t size = page > 0 ? static_cast<size_t>(page) : 4096;
  return (bytes + size - 1) / size * size;
}

}  // namespace

void* AllocateWritableBlock(size_t bytes) {
  if (bytes == 0) return nullptr;
  // MAP_POPULATE takes the pages in one call instead of one fault each.
  void* block = mmap(nullptr, WholePages(bytes), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void FreeWritableBlock(void* block, size_t bytes) {
  if (block != nullptr) munmap(block, WholePages(bytes));
}

}  // namespace platform
