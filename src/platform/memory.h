#pragma once
// Handing memory that the process has freed back to the system, after a large answer.

namespace md::platform {

// Returns the free pages of the allocator's heaps to the system where the platform allows it.
void release_free_memory();

// Blocks of 1 MiB and more get mappings of their own, which go back to the system when they are
// freed. Left to itself, glibc raises that bound to the size of each large block it frees and then
// serves later ones from the heap of the thread that asks, where trimming cannot reach them.
void map_large_blocks_apart();

}  // namespace md::platform
