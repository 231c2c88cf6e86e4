#pragma once
// The most bytes held at once through operator new while a scope lives, above what was held when
// it began. The test program that links allocation_peak.cpp counts every allocation.
#include <cstddef>

namespace md::test {

// The bytes held through operator new at this moment.
std::size_t held_bytes();

class AllocationPeak {
 public:
  AllocationPeak();
  std::size_t bytes() const;  // the peak so far, above the start

 private:
  std::size_t start_;
};

}  // namespace md::test
