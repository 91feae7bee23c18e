// Allocation for the whole program: a failed allocation is a fatal error with its report, so no
// caller ever sees one.
#include <cstdlib>
#include <new>

#include "platform/runtime/runtime.h"

namespace {
void* AllocateOrDie(std::size_t size) {
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  rt::FatalAllocation(size);
}
}  // namespace

void* operator new(std::size_t size) { return AllocateOrDie(size); }
void* operator new[](std::size_t size) { return AllocateOrDie(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrDie(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrDie(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
