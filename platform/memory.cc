#include "platform/memory.h"

namespace platform {

// The heap of a modern process is not the figure to plan by: the budget is
// fixed so runs behave the same on every machine.
uint32_t AvailableMemory() { return kMemoryBudget; }

}  // namespace platform
