/*
 * Declares range tables for three character classes; each array has no length in its type here, so
 * a loop over it needs the matching _size constant.
 */
#pragma once
#include <cstddef>
#include <cstdint>

namespace md::generate_spec::detail {

struct CodePointRange {
  std::uint32_t first;
  std::uint32_t last;  // inclusive
};

extern const CodePointRange kAlphabeticRanges[];
extern const std::size_t kAlphabeticRanges_size;
extern const CodePointRange kNumericRanges[];
extern const std::size_t kNumericRanges_size;
extern const CodePointRange kUppercaseRanges[];
extern const std::size_t kUppercaseRanges_size;

}  // namespace md::generate_spec::detail
