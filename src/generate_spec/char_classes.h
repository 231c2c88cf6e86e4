#pragma once
// Unicode character classes and single-character case mapping for the identifier forms.
#include <cstdint>

namespace md::generate_spec {

bool is_alphabetic(std::uint32_t code_point);   // the Alphabetic property
bool is_numeric(std::uint32_t code_point);      // general category Number
bool is_uppercase(std::uint32_t code_point);    // the Uppercase property
bool is_alphanumeric(std::uint32_t code_point);

// The first character of the full upper- or lower-case mapping.
std::uint32_t upper_first(std::uint32_t code_point);
std::uint32_t lower_first(std::uint32_t code_point);

}  // namespace md::generate_spec
