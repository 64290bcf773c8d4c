#include "report/node_table.h"

namespace tarvo {

NodeEntry* NodeArena::Allocate() {
  if (usedInLastBlock_ == kBlockEntries) {
    blocks_.push_back(std::make_unique_for_overwrite<NodeEntry[]>(kBlockEntries));
    usedInLastBlock_ = 0;
  }
  ++allocated_;
  return &blocks_.back()[usedInLastBlock_++];
}

void NodeArena::Release() {
  blocks_.clear();
  usedInLastBlock_ = kBlockEntries;
  allocated_ = 0;
}

}  // namespace tarvo
