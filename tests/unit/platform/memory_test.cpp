#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/memory.h"
#include "support/test_support.h"

namespace md::platform {
namespace {

using test::resident_bytes;

// Freed blocks below one that stays are kept by the allocator until they are handed back.
TEST(Memory, FreedHeapMemoryGoesBackToTheSystem) {
  constexpr std::size_t kBlock = 64 * 1024, kBlocks = 1024;  // below the size that gets its own mapping
  std::vector<std::unique_ptr<char[]>> blocks;
  for (std::size_t i = 0; i < kBlocks; ++i) {
    blocks.emplace_back(new char[kBlock]);
    for (std::size_t at = 0; at < kBlock; at += 4096) blocks.back()[at] = 1;
  }
  auto stays = std::make_unique<char[]>(kBlock);  // from the top of the heap: it pins the rest
  const std::size_t quarter = kBlocks * kBlock / 4;
  const std::size_t full = resident_bytes();
  blocks.clear();
  const std::size_t freed = resident_bytes();
  ASSERT_GT(freed + quarter, full) << "the allocator gave the blocks back by itself";
  release_free_memory();
  EXPECT_LT(resident_bytes() + quarter, freed);
}

}  // namespace
}  // namespace md::platform
