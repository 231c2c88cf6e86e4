#pragma once
// The operating system's random source.
#include <cstddef>
#include <string>
#include <vector>

namespace md::platform {

void random_bytes(void* buffer, std::size_t size);
// A version 4 UUID, lower-case and hyphenated.
std::string uuid_v4();

}  // namespace md::platform
