// The runtime's pass over pending messages and its delay: messages are dispatched in order, WM_QUIT
// stays queued, and the delay sleeps between messages for at least its time.
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/win/messages.h"
#include "tests/support/clock.h"
#include "tests/support/stopped_wait.h"

namespace {

using test_clock::Clock;
using test_clock::MsSince;
using test_clock::ThreadCpuMs;

// Guards both vectors. They grow together, so one index means the same message in each.
std::mutex g_mutex;
std::vector<UINT> g_seen;
std::vector<Clock::time_point> g_seenAt;

// The time kept is that of the dispatch, not of the posting.
LRESULT Record(HWND, UINT msg, WPARAM, LPARAM) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_seen.push_back(msg);
  g_seenAt.push_back(Clock::now());
  return 0;
}

class DelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_seen.clear();
    g_seenAt.clear();
    window_ = CreateWindowForThread(&Record, nullptr);
  }
  // The queue belongs to the thread and outlives the window, so a WM_QUIT left by one test would
  // stop the message passes of the next.
  void TearDown() override {
    DestroyWindow(window_);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // Returns a copy, so the caller can compare it without holding the lock.
  std::vector<UINT> Seen() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_seen;
  }
  HWND window_ = nullptr;
};

TEST_F(DelayTest, DoEventsDispatchesInOrderAndStopsBeforeQuit) {
  PostMessageW(window_, WM_USER + 1, 0, 0);
  PostMessageW(window_, WM_USER + 2, 0, 0);
  PostQuitMessage(7);
  // This one is queued behind the quit, so it must stay undelivered in both passes.
  PostMessageW(window_, WM_USER + 3, 0, 0);
  rt::DoEvents();
  EXPECT_EQ(Seen(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  MSG msg;
  // PM_NOREMOVE leaves the quit in place for the second pass to meet.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  rt::DoEvents();  // still stops there
  EXPECT_EQ(Seen().size(), 2u);
}

TEST_F(DelayTest, WaitsAtLeastItsTimeAndAtOnceForNothing) {
  for (int ms : {0, -5}) {
    const auto start = Clock::now();
    rt::Delay(ms);
    EXPECT_LT(MsSince(start), 50);
  }
  const auto start = Clock::now();
  rt::Delay(120);
  const double took = MsSince(start);
  EXPECT_GE(took, 120);
  EXPECT_LT(took, 1000);
}

TEST_F(DelayTest, MessagesFromAnotherThreadAreHandledAsTheyArrive) {
  const auto start = Clock::now();
  // Posts at about 60, 120 and 180 ms, well inside the 400 ms delay.
  std::thread poster([this] {
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      PostMessageW(window_, WM_USER + i, 0, 0);
    }
  });
  rt::Delay(400);
  const double took = MsSince(start);
  // Join before the assertions: a failed ASSERT returns from the test, and destroying a joinable
  // thread ends the program.
  poster.join();
  EXPECT_GE(took, 400);
  std::lock_guard<std::mutex> lock(g_mutex);
  ASSERT_EQ(g_seen.size(), 3u);
  // Each was dispatched soon after it was posted, not at the end of the delay.
  for (std::size_t i = 0; i < 3; ++i) {
    // The limits are 210, 270 and 330 ms. Even the last is below 400, so messages held back to the
    // end of the delay would fail.
    const double at = std::chrono::duration<double, std::milli>(g_seenAt[i] - start).count();
    EXPECT_LT(at, 60.0 * static_cast<double>(i + 1) + 150) << i;
  }
}

TEST_F(DelayTest, SleepsWhileAQuitStaysQueued) {
  // The pass leaves WM_QUIT queued; the delay must not keep waking up for it.
  PostQuitMessage(0);
  // Elapsed time alone cannot tell sleeping from spinning. A loop that kept waking for the quit
  // would use close to 300 ms of processor time, far over the 50 allowed.
  const double cpuBefore = ThreadCpuMs();
  const auto start = Clock::now();
  rt::Delay(300);
  EXPECT_GE(MsSince(start), 300);
  EXPECT_LT(ThreadCpuMs() - cpuBefore, 50);
}

TEST_F(DelayTest, WindowTimersRunDuringTheDelay) {
  // With no callback, each tick reaches the window procedure as WM_TIMER and is recorded. About
  // ten fit into 200 ms; asking for three leaves room for a busy machine.
  SetTimer(window_, 1, 20, nullptr);
  rt::Delay(200);
  KillTimer(window_, 1);
  const auto seen = Seen();
  EXPECT_GE(seen.size(), 3u);
  for (UINT msg : seen) EXPECT_EQ(msg, WM_TIMER);
}

TEST(Delay, EndsWhenTheThreadIsAskedToStop) {
  // The delay asks for 10 seconds, so ending within 3 shows that the stop request cut it short.
  const double took = test_clock::MsUntilStopped([] { rt::Delay(10000); });
  EXPECT_GT(took, 0);
  EXPECT_LT(took, 3000);
}

}  // namespace
