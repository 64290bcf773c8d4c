// The memory figure the report program shows and plans its node tables by.
#ifndef TARVO_PLATFORM_MEMORY_H_
#define TARVO_PLATFORM_MEMORY_H_

#include <cstdint>

namespace platform {

// A fixed budget: room for two full node tables (2 x 2700 entries of 178
// bytes) with a margin, and small enough that bytes / 178 fits 16 bits.
constexpr uint32_t kMemoryBudget = 1000000;

uint32_t AvailableMemory();

}  // namespace platform

#endif  // TARVO_PLATFORM_MEMORY_H_
