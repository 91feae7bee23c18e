// The time in milliseconds through the script control, and the wait that keeps dispatching the
// calling thread's messages until its timer is due.
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/win/com.h"
#include "platform/win/messages.h"
#include "tests/support/clock.h"
#include "tests/support/stopped_wait.h"
#include "util/util.h"

namespace {

using test_clock::Clock;
using test_clock::MsSince;
using test_clock::ThreadCpuMs;

std::int64_t SystemMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TEST(CurrentTimeMillis, ThirteenDigitsOfTheSystemClock) {
  std::int64_t last = 0;
  for (int i = 0; i < 5; ++i) {
    const std::int64_t before = SystemMs();
    const util::Text text = util::CurrentTimeMillis();
    const std::int64_t after = SystemMs();
    ASSERT_EQ(text.size(), 13u) << text;
    ASSERT_EQ(text.find_first_not_of("0123456789"), util::Text::npos) << text;
    const std::int64_t value = std::stoll(text);
    EXPECT_GE(value, before);
    EXPECT_LE(value, after);
    EXPECT_GE(value, last);  // non-decreasing over calls
    last = value;
  }
}

TEST(CurrentTimeMillis, LeavesTheThreadsComStateAsItWas) {
  EXPECT_FALSE(win::ComInitialized());
  EXPECT_FALSE(util::CurrentTimeMillis().empty());
  EXPECT_FALSE(win::ComInitialized());
  // On a thread that already initialised COM the call adds a reference and takes it back.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_FALSE(util::CurrentTimeMillis().empty());
  EXPECT_TRUE(win::ComInitialized());
  CoUninitialize();
  EXPECT_FALSE(win::ComInitialized());
}

TEST(WaitDueTime, FromIntervalAndUnit) {
  struct Case {
    const char* name;
    std::int32_t interval, unit;
    std::int64_t due;
  };
  const Case cases[] = {
      {"one second", 1000, 0, -10000000},
      {"2 s", 2, 1, -20000000},
      {"60 s", 1, 2, -600000000},
      {"1 h", 1, 3, -36000000000},
      {"1.5 s by a unit of 500 ms", 3, 500, -15000000},
      {"interval 0", 0, 0, 0},
      {"interval 0 in hours", 0, 3, 0},
      {"negative ms: absolute, long past", -1, 0, 10000},
      {"negative s", -5, 1, 50000000},
      {"negative unit", 2, -7, 140000},
      {"largest interval in seconds", INT32_MAX, 1, -21474836470000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(util::WaitDueTime(c.interval, util::WaitMultiplier(c.unit)), c.due);
  }
  // Beyond the 64-bit form the due time is held at its limits.
  EXPECT_EQ(util::WaitDueTime(INT32_MAX, INT32_MAX), INT64_MIN);
  EXPECT_EQ(util::WaitDueTime(INT32_MIN, INT32_MAX), INT64_MAX);
  // An omitted interval with unit 0 takes five hours as its multiplier, which multiplies 0.
  EXPECT_EQ(util::WaitMultiplier(0, false), 18000000);
  EXPECT_EQ(util::WaitMultiplier(1, false), 1000);
  EXPECT_EQ(util::WaitMultiplier(-3), -3);
}

TEST(WaitPumping, WaitsItsTimeAndReturnsTrue) {
  const auto start = Clock::now();
  EXPECT_TRUE(util::WaitPumping(150, 0));
  const double took = MsSince(start);
  EXPECT_GE(took, 150);
  EXPECT_LT(took, 1500);
}

TEST(WaitPumping, PastDueTimesReturnAtOnce) {
  struct Case {
    std::optional<std::int32_t> interval;
    std::int32_t unit;
  };
  const Case cases[] = {{0, 0}, {-1, 0}, {-1, 1}, {-1000, 3}, {std::nullopt, 0}, {std::nullopt, 3}};
  for (const Case& c : cases) {
    const auto start = Clock::now();
    EXPECT_TRUE(util::WaitPumping(c.interval, c.unit));
    EXPECT_LT(MsSince(start), 200);
  }
}

// Messages that reach the waiting thread, and when they were dispatched.
std::mutex g_mutex;
std::vector<double> g_dispatchedAt;
Clock::time_point g_start;

LRESULT Record(HWND, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_USER) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_dispatchedAt.push_back(MsSince(g_start));
    // A handler that takes its time does not lengthen the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

TEST(WaitPumping, DispatchesMessagesAsTheyArriveAndEndsAtItsDueTime) {
  HWND window = CreateWindowForThread(&Record, nullptr);
  g_start = Clock::now();
  std::thread poster([window] {
    for (int i = 1; i <= 5; ++i) {
      std::this_thread::sleep_until(g_start + std::chrono::milliseconds(80 * i));
      PostMessageW(window, WM_USER, 0, 0);
    }
  });
  EXPECT_TRUE(util::WaitPumping(500, 0));
  const double took = MsSince(g_start);
  poster.join();
  EXPECT_GE(took, 500);
  EXPECT_LT(took, 500 + 400);
  std::lock_guard<std::mutex> lock(g_mutex);
  ASSERT_EQ(g_dispatchedAt.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const double posted = 80.0 * static_cast<double>(i + 1);
    EXPECT_GE(g_dispatchedAt[i], posted - 1) << i;
    EXPECT_LT(g_dispatchedAt[i], posted + 150) << i;
  }
  DestroyWindow(window);
}

TEST(WaitPumping, NoBusyLoopWhileWaitingOrWithAQuitQueued) {
  PostQuitMessage(0);  // left queued by every pass over the messages
  const double cpuBefore = ThreadCpuMs();
  const auto start = Clock::now();
  EXPECT_TRUE(util::WaitPumping(1, 1));
  EXPECT_GE(MsSince(start), 1000);
  EXPECT_LT(ThreadCpuMs() - cpuBefore, 50);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
}

TEST(WaitPumping, OnAWorkerWithoutWindowsItIsAPlainWait) {
  double took = 0;
  std::thread worker([&took] {
    const auto start = Clock::now();
    util::WaitPumping(200, 0);
    took = MsSince(start);
  });
  worker.join();
  EXPECT_GE(took, 200);
  EXPECT_LT(took, 1500);
}

TEST(WaitPumping, AThreadAskedToStopStopsWaiting) {
  const double took = test_clock::MsUntilStopped([] { util::WaitPumping(10, 1); });
  EXPECT_GT(took, 0);
  EXPECT_LT(took, 3000);
}

}  // namespace
