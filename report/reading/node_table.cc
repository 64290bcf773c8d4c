/*
 * Hands out copies of entries from large blocks and frees them all together. Pages of a reserved
 * block are taken just before entries reach them; when none can be reserved, the block comes from
 * operator new.
 */
#include "report/reading/node_table.h"

#include <new>

#include "platform/memory.h"

namespace tarvo {

NodeEntry* NodeArena::Allocate(const NodeEntry& entry) {
  if (usedInLastBlock_ == kBlockEntries) {
    void* memory = platform::ReserveBlock(kBlockBytes);
    Block block{static_cast<NodeEntry*>(memory), memory != nullptr};
    if (!block.reserved) block.entries = static_cast<NodeEntry*>(::operator new(kBlockBytes));
    blocks_.push_back(block);
    usedInLastBlock_ = 0;
    takenInLastBlock_ = 0;
  }
  Block& last = blocks_.back();
  const size_t end = (usedInLastBlock_ + 1) * sizeof(NodeEntry);
  // At 178 bytes each, 368 entries end at byte 65504; the 369th ends at 65682 and needs a second
  // step.
  if (last.reserved && end > takenInLastBlock_) {
    platform::TakePages(reinterpret_cast<char*>(last.entries) + takenInLastBlock_, kStepBytes);
    takenInLastBlock_ += kStepBytes;
    // A large page came with the first step: the block's pages are all there.
    if (takenInLastBlock_ == kStepBytes && platform::LastPageHeld(last.entries, kBlockBytes)) {
      takenInLastBlock_ = kBlockBytes;
    }
  }
  ++allocated_;
  return new (&last.entries[usedInLastBlock_++]) NodeEntry(entry);
}

void NodeArena::Release() {
  for (const Block& block : blocks_) {
    if (block.reserved) {
      platform::FreeBlock(block.entries, kBlockBytes);
    } else {
      ::operator delete(block.entries);
    }
  }
  blocks_.clear();
  // Counts as full, so the next Allocate opens a block before using blocks_.back().
  usedInLastBlock_ = kBlockEntries;
  takenInLastBlock_ = 0;
  allocated_ = 0;
}

}  // namespace tarvo
