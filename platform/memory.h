// The memory figure the report program shows and plans its node tables by.
#ifndef TARVO_PLATFORM_MEMORY_H_
#define TARVO_PLATFORM_MEMORY_H_

#include <cstddef>
#include <cstdint>

namespace platform {

// A fixed budget: room for two full node tables (2 x 2700 entries of 178
// bytes) with a margin, and small enough that bytes / 178 fits 16 bits.
constexpr uint32_t kMemoryBudget = 1000000;

uint32_t AvailableMemory();

// Memory for `bytes` bytes, aligned to a page and with its pages already
// given to the process, so that filling it takes no page fault per page
// (which cost as much as the text read into it); nullptr when there is
// none. Given back with FreeWritableBlock.
void* AllocateWritableBlock(size_t bytes);
void FreeWritableBlock(void* block, size_t bytes);

}  // namespace platform

#endif  // TARVO_PLATFORM_MEMORY_H_
