#include <malloc.h>

#include "platform/memory.h"

namespace md::platform {

void release_free_memory() { (void)::_heapmin(); }

}  // namespace md::platform
