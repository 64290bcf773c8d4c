#include "report/reading/node_table.h"

#include <new>

#include "platform/memory.h"

namespace tarvo {

NodeEntry* NodeArena::Allocate() {
  if (usedInLastBlock_ == kBlockEntries) {
    void* memory = platform::AllocateWritableBlock(kBlockBytes);
    Block block{static_cast<NodeEntry*>(memory), memory != nullptr};
    if (!block.mapped) block.entries = static_cast<NodeEntry*>(::operator new(kBlockBytes));
    blocks_.push_back(block);
    usedInLastBlock_ = 0;
  }
  ++allocated_;
  return new (&blocks_.back().entries[usedInLastBlock_++]) NodeEntry;
}

void NodeArena::Release() {
  for (const Block& block : blocks_) {
    if (block.mapped) {
      platform::FreeWritableBlock(block.entries, kBlockBytes);
    } else {
      ::operator delete(block.entries);
    }
  }
  blocks_.clear();
  usedInLastBlock_ = kBlockEntries;
  allocated_ = 0;
}

}  // namespace tarvo
