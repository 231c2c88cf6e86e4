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

}  // namespace md::platform
