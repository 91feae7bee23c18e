// WaitPumping where the timer cannot be made or armed, or the wait fails: it must neither spin
// nor hang, and still waits the asked time. This program links stand-ins for the timer calls in
// place of the real ones, which is why it is a test program of its own.
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>

#include "platform/win/kernel_object.h"
#include "platform/win/wait.h"
#include "tests/support/clock.h"
#include "util/util.h"

namespace {

enum class Fault { NoTimer, ArmFails, WaitFails };
std::atomic<Fault> g_fault{Fault::NoTimer};
std::atomic<int> g_waits{0};

}  // namespace

HANDLE CreateWaitableTimerA(void*, BOOL, const char*) {
  if (g_fault == Fault::NoTimer) return nullptr;
  return win::InsertHandle(std::make_shared<win::KernelObject>());
}

BOOL SetWaitableTimer(HANDLE, const LARGE_INTEGER*, LONG, PTIMERAPCROUTINE, void*, BOOL) {
  return g_fault == Fault::ArmFails ? FALSE : TRUE;
}

BOOL CancelWaitableTimer(HANDLE) { return TRUE; }

DWORD MsgWaitForMultipleObjects(DWORD, const HANDLE*, BOOL, DWORD, DWORD) {
  ++g_waits;
  return WAIT_FAILED;  // at once, as a failing wait would, again and again
}

namespace {

using test_clock::Clock;
using test_clock::MsSince;
using test_clock::ThreadCpuMs;

TEST(WaitPumpingFallback, SleepsTheAskedTimeWhateverFails) {
  for (Fault fault : {Fault::NoTimer, Fault::ArmFails, Fault::WaitFails}) {
    SCOPED_TRACE(static_cast<int>(fault));
    g_fault = fault;
    g_waits = 0;
    const double cpuBefore = ThreadCpuMs();
    const auto start = Clock::now();
    EXPECT_TRUE(util::WaitPumping(300, 0));
    const double took = MsSince(start);
    EXPECT_GE(took, 300);
    EXPECT_LT(took, 2000);
    EXPECT_LT(ThreadCpuMs() - cpuBefore, 50);
    EXPECT_LE(g_waits.load(), 1);
  }
}

TEST(WaitPumpingFallback, PastDueTimesStillReturnAtOnce) {
  g_fault = Fault::NoTimer;
  for (std::int32_t interval : {0, -1}) {
    const auto start = Clock::now();
    EXPECT_TRUE(util::WaitPumping(interval, 1));
    EXPECT_LT(MsSince(start), 100);
  }
}

}  // namespace
