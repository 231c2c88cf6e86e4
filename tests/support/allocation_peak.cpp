/*
 * Replaces the global operator new and delete with versions that keep a running total of live
 * bytes and its highest value. Both counters are shared by all threads, and a new `AllocationPeak`
 * resets the shared peak, so measurements must not overlap.
 */
#include "support/allocation_peak.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Each block carries its size in front, so that a plain delete can count it off.
namespace {

// Using the strictest ordinary alignment as header size keeps the pointer behind it as well
// aligned as malloc's own. A request for 100 bytes with a 16-byte header takes 116 from malloc and
// counts 100.
constexpr std::size_t kHeader = alignof(std::max_align_t);
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

void* take(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (!block) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  std::size_t now = held.fetch_add(size) + size;
  std::size_t seen = peak.load();
  // A failed exchange reloads `seen`, so the loop ends once this thread has stored its total or
  // another has stored one at least as high.
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void give(void* pointer) {
  if (!pointer) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  held.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

void* take_or_throw(std::size_t size) {
  if (void* p = take(size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return take_or_throw(size); }
void* operator new[](std::size_t size) { return take_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }

namespace md::test {

std::size_t held_bytes() { return held.load(); }

AllocationPeak::AllocationPeak() : start_(held.load()) { peak.store(start_); }

std::size_t AllocationPeak::bytes() const { return peak.load() - start_; }

}  // namespace md::test
