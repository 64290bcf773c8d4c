#include "report/reading/node_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo {
namespace {

// More entries than a block holds: each keeps what was written into it
// while the later ones, in the pages taken after it and in the next block,
// are filled, and the arena hands out as many again after a release.
TEST(NodeArenaTest, EntriesOfSeveralBlocksKeepTheirTextThroughARelease) {
  NodeArena arena;
  for (int round = 0; round < 2; ++round) {
    std::vector<NodeEntry*> entries;
    for (int i = 0; i < 15000; ++i) {
      NodeEntry entry;
      entry.node.Assign(std::to_string(i));
      entry.flags.Assign(std::string(40, static_cast<char>('A' + i % 26)));
      entries.push_back(arena.Allocate(entry));
    }
    EXPECT_EQ(15000u, arena.allocated());
    for (int i = 0; i < 15000; ++i) {
      ASSERT_EQ(std::to_string(i), entries[static_cast<size_t>(i)]->node.view());
      ASSERT_EQ(std::string(40, static_cast<char>('A' + i % 26)),
                entries[static_cast<size_t>(i)]->flags.view());
    }
    arena.Release();
    EXPECT_EQ(0u, arena.allocated());
  }
}

}  // namespace
}  // namespace tarvo
