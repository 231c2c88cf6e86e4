#pragma once
// The source text a content security policy lists a script by.
#include <string>
#include <string_view>

namespace md::shell::assets {

// "'sha256-" + base64 of the SHA-256 digest of the bytes + "'".
std::string script_hash_source(std::string_view bytes);

}  // namespace md::shell::assets
