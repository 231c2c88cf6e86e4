#include <malloc.h>

#include "platform/memory.h"

namespace md::platform {

void release_free_memory() { (void)::_heapmin(); }

// The Windows heap gives large blocks virtual memory of their own and frees it with them.
void map_large_blocks_apart() {}

}  // namespace md::platform
