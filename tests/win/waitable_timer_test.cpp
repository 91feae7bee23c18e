// Waitable timers and MsgWaitForMultipleObjects: relative and absolute due times, auto and manual
// reset, and waking for new input of the calling thread only.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/runtime/runtime.h"
#include "platform/win/messages.h"
#include "platform/win/wait.h"
#include "tests/support/clock.h"

namespace {

using test_clock::Clock;
using test_clock::MsSince;
using test_clock::ThreadCpuMs;

// All eight QS_ input flags, from QS_KEY to QS_HOTKEY; the default mask of Timer::Wait.
constexpr DWORD kAllInput = 0xFF;
// FILETIME counts 100 ns units from 1601; this is the count at the start of 1970.
constexpr std::int64_t kUnixEpochInFileTime = 116444736000000000;

// Nanoseconds since 1970 divided by 100 give FILETIME units, then the offset moves them to the
// 1601 origin that absolute due times use.
std::int64_t SystemNowInFileTime() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
                 .count() /
             100 +
         kUnixEpochInFileTime;
}

// Window procedure for tests that care about the wake and not about the message.
LRESULT Ignore(HWND, UINT, WPARAM, LPARAM) { return 0; }

// A timer handle closed at the end of the test.
struct Timer {
  // Auto-reset unless told otherwise: a wait that succeeds takes the signal with it.
  explicit Timer(BOOL manualReset = FALSE)
      : handle(CreateWaitableTimerA(nullptr, manualReset, nullptr)) {}
  ~Timer() { CloseHandle(handle); }
  // A negative due time counts from now, zero or above is an absolute FILETIME, both in 100 ns
  // units. The period is in milliseconds, and 0 means the timer fires once.
  bool Arm(std::int64_t due, LONG period = 0) {
    const LARGE_INTEGER li{due};
    return SetWaitableTimer(handle, &li, period, nullptr, nullptr, FALSE) != FALSE;
  }
  // With one handle, WAIT_OBJECT_0 means the timer and WAIT_OBJECT_0 + 1 means new input.
  DWORD Wait(DWORD ms, DWORD mask = kAllInput) {
    return MsgWaitForMultipleObjects(1, &handle, FALSE, ms, mask);
  }
  HANDLE handle;
};

// Removes messages without dispatching them, a WM_QUIT included, so that the next test on this
// thread starts with an empty queue.
void DrainQueue() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST(WaitableTimer, RelativeDueTimeIsSignalledOnceThenReset) {
  Timer timer;
  ASSERT_NE(timer.handle, nullptr);
  ASSERT_TRUE(timer.Arm(-1000000));  // 100 ms from now
  const auto start = Clock::now();
  EXPECT_EQ(timer.Wait(INFINITE), WAIT_OBJECT_0);
  const double took = MsSince(start);
  // 1000000 units of 100 ns are 100 ms. The timer may come late but not early, hence the tight
  // lower bound and the loose upper one.
  EXPECT_GE(took, 100);
  EXPECT_LT(took, 1000);
  // Auto-reset, period 0: the wait that ended took the signal, and it does not come again.
  EXPECT_EQ(timer.Wait(50), WAIT_TIMEOUT);
}

TEST(WaitableTimer, PastAbsoluteTimesAreDueAtOnce) {
  // From the very start of the FILETIME scale up to one second ago (10000000 units). 0 belongs
  // here: it is an absolute time and not "no delay from now".
  const std::int64_t past[] = {0, 1, 10000, 50000000, SystemNowInFileTime() - 10000000};
  for (std::int64_t due : past) {
    SCOPED_TRACE(due);
    Timer timer;
    ASSERT_TRUE(timer.Arm(due));
    const auto start = Clock::now();
    // The 5000 ms limit only keeps a failure from hanging; the check below demands that the wait
    // ends within 100 ms.
    EXPECT_EQ(timer.Wait(5000), WAIT_OBJECT_0);
    EXPECT_LT(MsSince(start), 100);
  }
}

TEST(WaitableTimer, FutureAbsoluteTimeIsWaitedFor) {
  Timer timer;
  ASSERT_TRUE(timer.Arm(SystemNowInFileTime() + 1500000));  // 150 ms ahead
  const auto start = Clock::now();
  EXPECT_EQ(timer.Wait(5000), WAIT_OBJECT_0);
  EXPECT_GE(MsSince(start), 140);  // the system clock and the wait's clock differ a little
}

TEST(WaitableTimer, ManualResetStaysSignalledUntilArmedAgain) {
  Timer timer(TRUE);
  ASSERT_TRUE(timer.Arm(0));
  EXPECT_EQ(timer.Wait(0), WAIT_OBJECT_0);
  // The second wait succeeds because a manual-reset timer keeps its signal when a wait ends.
  EXPECT_EQ(timer.Wait(0), WAIT_OBJECT_0);
  // Arming clears the old signal at once, before the new due time is reached.
  ASSERT_TRUE(timer.Arm(-100000000));  // 10 s: not signalled any more
  EXPECT_EQ(timer.Wait(20), WAIT_TIMEOUT);
}

TEST(WaitableTimer, PeriodicTimerComesDueAgain) {
  Timer timer;
  ASSERT_TRUE(timer.Arm(-100000, 30));
  const auto start = Clock::now();
  // Each wait takes one signal of the auto-reset timer, so four successes need four separate due
  // times.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(timer.Wait(2000), WAIT_OBJECT_0) << i;
  // First due after 10 ms, then three periods of 30 ms: 100 ms in all, less 1 ms for rounding.
  EXPECT_GE(MsSince(start), 10 + 3 * 30 - 1);
  ASSERT_TRUE(CancelWaitableTimer(timer.handle));
  // 80 ms covers more than two periods, so a timer still running would show up here.
  EXPECT_EQ(timer.Wait(80), WAIT_TIMEOUT);
}

TEST(WaitableTimer, UnsupportedAndInvalidUses) {
  // Named timers are refused with a null handle.
  EXPECT_EQ(CreateWaitableTimerA(nullptr, FALSE, "named"), nullptr);
  Timer timer;
  const LARGE_INTEGER due{-10000};
  auto routine = [](void*, DWORD, DWORD) {};
  // The due time is valid here, so the completion routine is what gets refused; the next two calls
  // fail for a missing due time and a missing handle.
  EXPECT_FALSE(SetWaitableTimer(timer.handle, &due, 0, routine, nullptr, FALSE));
  EXPECT_FALSE(SetWaitableTimer(timer.handle, nullptr, 0, nullptr, nullptr, FALSE));
  EXPECT_FALSE(SetWaitableTimer(nullptr, &due, 0, nullptr, nullptr, FALSE));
  HANDLE bogus = reinterpret_cast<HANDLE>(0x3);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &bogus, FALSE, 0, kAllInput), WAIT_FAILED);
  // Waiting for all objects together is refused even though the handle itself is good.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &timer.handle, TRUE, 0, kAllInput), WAIT_FAILED);
  // An unarmed timer never comes due.
  EXPECT_EQ(timer.Wait(30), WAIT_TIMEOUT);
}

TEST(MsgWait, NewInputFromAnotherThreadWakesTheWait) {
  HWND window = CreateWindowForThread(&Ignore, nullptr);
  Timer timer;
  ASSERT_TRUE(timer.Arm(-100000000));  // 10 s
  std::thread poster([window] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PostMessageW(window, WM_USER, 0, 0);
  });
  const auto start = Clock::now();
  // The timer is 10 s away, so the posted message has to be what ended the wait. The message
  // itself stays queued until DrainQueue.
  EXPECT_EQ(timer.Wait(INFINITE), WAIT_OBJECT_0 + 1);
  EXPECT_LT(MsSince(start), 2000);
  poster.join();
  DestroyWindow(window);
  DrainQueue();
}

TEST(MsgWait, InputAlreadySeenDoesNotWakeAgain) {
  PostQuitMessage(0);
  Timer timer;
  ASSERT_TRUE(timer.Arm(-1000000));  // 100 ms
  // Not yet looked at: new.
  EXPECT_EQ(timer.Wait(INFINITE), WAIT_OBJECT_0 + 1);
  // Seen by that wait and left queued: the next wait sleeps through to the timer.
  EXPECT_EQ(timer.Wait(INFINITE), WAIT_OBJECT_0);
  // A second quit counts as new input again, until the peek below looks at it.
  PostQuitMessage(0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));  // a look marks it seen too
  // The previous wait took the timer's signal and the timer has no period, so unseen input alone
  // could end this wait early.
  EXPECT_EQ(timer.Wait(30), WAIT_TIMEOUT);
  DrainQueue();
}

TEST(MsgWait, WithoutAWakeMaskInputIsIgnored) {
  Timer timer;
  ASSERT_TRUE(timer.Arm(-1000000));
  // Queued before the wait begins, so with the full mask the wait would return WAIT_OBJECT_0 + 1
  // at once.
  PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
  EXPECT_EQ(timer.Wait(INFINITE, 0), WAIT_OBJECT_0);
  DrainQueue();
}

TEST(MsgWait, ArmingFromAnotherThreadEndsAWaitOnAnUnarmedTimer) {
  Timer timer;
  std::thread armer([&timer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // 1 ms from now. The waiting thread has to notice a due time that was set after its wait
    // began.
    timer.Arm(-10000);
  });
  const auto start = Clock::now();
  // Mask 0 rules out input, which leaves the timer as the one thing that can end this endless
  // wait.
  EXPECT_EQ(timer.Wait(INFINITE, 0), WAIT_OBJECT_0);
  EXPECT_LT(MsSince(start), 2000);
  armer.join();
}

TEST(MsgWait, AThreadAskedToStopStopsWaiting) {
  // Static so that the captureless thread function can reach it. It is left unarmed, so the wait
  // cannot end by the timer coming due.
  static HANDLE timerHandle = CreateWaitableTimerA(nullptr, FALSE, nullptr);
  static std::atomic<DWORD> result{0};
  HANDLE thread = nullptr;
  ASSERT_TRUE(rt::StartThread(
      [](void*) {
        result = MsgWaitForMultipleObjects(1, &timerHandle, FALSE, INFINITE, kAllInput);
      },
      nullptr, &thread));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  rt::KillThread(thread);
  // Polls for up to 5 s. The starting value 0 differs from WAIT_FAILED, so the loop sees when the
  // worker has really returned.
  for (int i = 0; i < 500; ++i) {
    if (result.load() == WAIT_FAILED) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(result.load(), WAIT_FAILED);
  CloseHandle(thread);
  // Closed last, because the worker waits on this handle.
  CloseHandle(timerHandle);
}

}  // namespace
