#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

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

// The large page of x86-64 and of most other 64-bit systems.
constexpr uintptr_t kLargePage = uintptr_t{2} << 20;

size_t WholePages(size_t bytes) {
  const long page = sysconf(_SC_PAGESIZE);
  const size_t size = page > 0 ? static_cast<size_t>(page) : 4096;
  return (bytes + size - 1) / size * size;
}

}  // namespace

void* ReserveBlock(size_t bytes) {
  if (bytes == 0) return nullptr;
  const size_t size = WholePages(bytes);
  // A large page needs a start on its own boundary: map a large page more
  // and give back what lies before and after the aligned room.
  void* raw = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t from = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t start = (from + kLargePage - 1) & ~(kLargePage - 1);
  if (start != from) munmap(raw, start - from);
  const uintptr_t tail = kLargePage - (start - from);
  if (tail != 0) munmap(reinterpret_cast<void*>(start + size), tail);
  void* block = reinterpret_cast<void*>(start);
  // Only a hint: where large pages are off, small ones are taken.
  madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void TakePages(void* at, size_t bytes) {
  if (bytes != 0) madvise(at, WholePages(bytes), kPopulateWrite);
}

bool LastPageHeld(void* block, size_t bytes) {
  const size_t size = WholePages(bytes);
  const size_t page = WholePages(1);
  if (size == 0) return false;
  unsigned char held = 0;
  return mincore(static_cast<char*>(block) + size - page, page, &held) == 0 && (held & 1) != 0;
}

void FreeBlock(void* block, size_t bytes) {
  if (block != nullptr) munmap(block, WholePages(bytes));
}

}  // namespace platform
