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

// Room for `bytes` bytes (whole pages), placed and marked so that the
// system may back it with large pages, of which one fault takes the room
// of hundreds of small ones (each fault of a small page cost as much as
// the text read into it); nullptr when there is none. Its pages come when
// TakePages asks for them, or at the first write. Given back with
// FreeBlock.
void* ReserveBlock(size_t bytes);
// The pages of bytes from at (a page boundary in a reserved block) in one
// call instead of one fault each; a kernel without the call (before 5.14)
// faults them in as they are written.
void TakePages(void* at, size_t bytes);
// Whether the last page of the bytes from block is in memory: after the
// first pages were taken, a block the system gave a large page holds all
// of its pages, and needs no more TakePages.
bool LastPageHeld(void* block, size_t bytes);
void FreeBlock(void* block, size_t bytes);

}  // namespace platform

#endif  // TARVO_PLATFORM_MEMORY_H_
