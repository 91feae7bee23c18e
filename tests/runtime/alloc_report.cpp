// A failed allocation anywhere in the program is a fatal error with its report and exit code -1.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>

#include "platform/runtime/runtime.h"

// Under the sanitizers, too, a failed allocation must come back as null to the program's operator
// new rather than end the test.
// The sanitizers look these reserved names up themselves.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
// NOLINTEND(bugprone-reserved-identifier)

namespace {

void Announce() { std::fputs("exit routine\n", stderr); }

TEST(AllocationReport, AFailedAllocationEndsTheProgramWithItsByteCount) {
  EXPECT_EXIT(
      {
        rt::RegisterExitRoutine(Announce);
        volatile std::size_t huge = std::size_t{1} << 62;  // more than any address space holds
        char* p = new char[huge];
        asm volatile("" : : "r"(p) : "memory");  // the allocation may not be left out
        std::exit(3);
      },
      ::testing::ExitedWithCode(255),
      "\xE5\x88\x86\xE9\x85\x8D 4611686018427387904 "
      "\xE5\xAD\x97\xE8\x8A\x82\xE5\x86\x85\xE5\xAD\x98"
      "\xE5\xA4\xB1\xE8\xB4\xA5!\nexit routine\n");
}

}  // namespace
