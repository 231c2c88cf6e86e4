/*
 * Fills a buffer from the kernel's random source, going on after short reads and signal
 * interruptions; any other error aborts the process, so no caller continues with a partly filled
 * buffer.
 */
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/random.h"

namespace md::platform {

void random_bytes(void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    ssize_t n = ::getrandom(out, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::abort();  // no random source: a broken invariant
    }
    out += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace md::platform
