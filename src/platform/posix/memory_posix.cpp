#include <cstdlib>  // defines __GLIBC__ with the C library

#include "platform/memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace md::platform {

void release_free_memory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

void map_large_blocks_apart() {
#if defined(__GLIBC__)
  ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024);  // a fixed bound: glibc no longer moves it
#endif
}

}  // namespace md::platform
