/*
 * Declares the case tables, whose entries must ascend by code point because they are searched by
 * bisection.
 */
#pragma once
#include <cstddef>
#include <cstdint>

namespace md::detail {

struct CaseMapping {
  std::uint32_t code_point;
  std::uint32_t mapped[3];  // unused places are 0
};

extern const CaseMapping kLowerTable[];
extern const std::size_t kLowerTable_size;
extern const CaseMapping kUpperTable[];
extern const std::size_t kUpperTable_size;

}  // namespace md::detail
