#pragma once
// Handing memory that the process has freed back to the system, after a large answer.

namespace md::platform {

// Returns the free pages of the allocator's heaps to the system where the platform allows it.
void release_free_memory();

}  // namespace md::platform
