#pragma once
// Checking a downloaded archive against its published SHA-256.
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace md {

// Lower-case hex SHA-256 of the bytes.
std::string sha256_hex(std::string_view bytes);

// The hash that a SHASUMS256.txt text ("<hex>  <name>" per line) lists for the file name.
std::optional<std::string> published_sha256(std::string_view shasums, std::string_view file_name);

// Whether a text is a SHA-256 in hex (either case).
bool is_sha256_hex(std::string_view text);

// Compares the bytes' hash with the expected one (hex, either case).
Result<void> check_sha256(std::string_view bytes, std::string_view expected, std::string_view file_name);

}  // namespace md
