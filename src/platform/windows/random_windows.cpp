/*
 * Fills a buffer from the system's preferred random generator and ends the program if that fails,
 * so callers have no error to handle.
 */
#include <windows.h>

#include <bcrypt.h>

#include <cstdlib>

#include "platform/random.h"

namespace md::platform {

void random_bytes(void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    // BCryptGenRandom takes a 32-bit length, so larger requests go in pieces of at most 256 MiB.
    ULONG chunk = size > 0x10000000 ? 0x10000000 : static_cast<ULONG>(size);
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      std::abort();  // no random source: a broken invariant
    }
    out += chunk;
    size -= chunk;
  }
}

}  // namespace md::platform
