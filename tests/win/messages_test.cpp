// Per-thread message queues: posted and sent messages, window timers, and senders that must never
// be left waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/win/messages.h"

namespace {

using namespace std::chrono_literals;

// Needs no lock: Record runs on the thread that owns the window, which is the test's own. Tests
// that compare the whole list clear it first.
std::vector<UINT> g_seen;
// Answers twice wParam, so a sender can tell that its own message was handled and the result
// carried back.
LRESULT Record(HWND, UINT msg, WPARAM w, LPARAM) {
  g_seen.push_back(msg);
  return static_cast<LRESULT>(w) * 2;
}

// Dispatches what is queued and returns without waiting for more.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

TEST(Messages, PostedInOrderAndQuitStaysQueued) {
  g_seen.clear();
  HWND w = CreateWindowForThread(Record, nullptr);
  ASSERT_TRUE(PostMessageW(w, WM_USER + 1, 0, 0));
  ASSERT_TRUE(PostMessageW(w, WM_USER + 2, 0, 0));
  PostQuitMessage(0);
  ASSERT_TRUE(PostMessageW(w, WM_USER + 3, 0, 0));
  rt::DoEvents();
  // The quit keeps its place in the queue, so DoEvents stops there and the third message stays
  // undelivered until GetMessageW below has taken the quit.
  EXPECT_EQ(g_seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  MSG m;
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));  // WM_QUIT was left at the front
  rt::DoEvents();
  EXPECT_EQ(g_seen.back(), WM_USER + 3u);
  DestroyWindow(w);
  // WM_DESTROY reaches the window procedure before DestroyWindow returns; after that the handle is
  // dead and posting to it fails.
  EXPECT_EQ(g_seen.back(), WM_DESTROY);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));
}

TEST(Messages, SendFromAnotherThreadRunsOnTheWindowThread) {
  g_seen.clear();
  HWND w = CreateWindowForThread(Record, nullptr);
  EXPECT_EQ(SendMessageW(w, WM_USER, 21, 0), 42);  // same thread: a direct call
  std::atomic<LRESULT> result{0};
  std::thread sender([&] { result = SendMessageW(w, WM_USER + 5, 4, 0); });
  // The sender is blocked until this thread serves its message, so pumping has to come before the
  // join. A result of 0 means no answer yet, which is why wParam is not 0: 4 comes back as 8.
  for (int i = 0; i < 2000 && result == 0; ++i) {
    Pump();
    std::this_thread::sleep_for(1ms);
  }
  sender.join();
  EXPECT_EQ(result, 8);
  EXPECT_EQ(g_seen.back(), WM_USER + 5u);
  DestroyWindow(w);
}

TEST(Messages, SendersAreReleasedWhenTheWindowGoesOrTheirThreadIsStopped) {
  HWND w = CreateWindowForThread(Record, nullptr);
  // A sender blocked on a window nobody serves gives up when the window is destroyed.
  std::atomic<bool> returned{false};
  std::thread sender([&] {
    SendMessageW(w, WM_USER, 1, 0);
    returned = true;
  });
  // Gives the sender time to block. This thread deliberately does not pump, or the message would
  // be answered normally.
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(returned);
  // Has to precede the join, which would otherwise wait for a sender that nobody releases.
  DestroyWindow(w);
  sender.join();
  EXPECT_TRUE(returned);

  // A worker asked to stop gives up waiting at once.
  HWND w2 = CreateWindowForThread(Record, nullptr);
  // Static because the thread function is a plain function pointer and its lambda can capture
  // nothing. Both are set again before the thread starts.
  static HWND target;
  static std::atomic<bool> workerReturned;
  target = w2;
  workerReturned = false;
  HANDLE h = nullptr;
  ASSERT_TRUE(rt::StartThread(
      [](void*) {
        SendMessageW(target, WM_USER, 1, 0);
        workerReturned = true;
      },
      nullptr, &h));
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(workerReturned);
  // The window still exists here, so the worker's return can be put down to the stop request and
  // not to the window's end.
  rt::KillThread(h);
  for (int i = 0; i < 1000 && !workerReturned; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(workerReturned);
  CloseHandle(h);
  DestroyWindow(w2);
}

std::atomic<int> g_ticks{0};
// Counts a tick when both the message and the timer id are the expected ones.
void Tick(HWND, UINT msg, UINT_PTR id, DWORD) {
  if (msg == WM_TIMER && id == 77) ++g_ticks;
}

TEST(Timers, FireFromTheLoopUntilKilled) {
  g_ticks = 0;
  HWND w = CreateWindowForThread(Record, nullptr);
  EXPECT_NE(SetTimer(w, 77, 20, Tick), 0u);
  const auto start = std::chrono::steady_clock::now();
  // The 2 s bound is checked between waits; a timer that fires on time ends the loop after about
  // 60 ms.
  while (g_ticks < 3 && std::chrono::steady_clock::now() - start < 2s) {
    win::WaitForInput(-1);
    Pump();
  }
  EXPECT_GE(g_ticks, 3);
  // Three intervals of 20 ms make 60; 5 ms are allowed for rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 55ms);  // three intervals at least
  EXPECT_TRUE(KillTimer(w, 77));
  EXPECT_FALSE(KillTimer(w, 77));
  const int after = g_ticks;
  // 60 ms spans three intervals, so a timer that had survived KillTimer would have woken this
  // wait.
  EXPECT_FALSE(win::WaitForInput(60));  // nothing left to wake the thread
  Pump();
  EXPECT_EQ(g_ticks, after);
  DestroyWindow(w);
}

// A 100 ms timer whose thread is busy for 260 ms at the second tick: the late tick comes once, the
// ticks it missed are dropped, and the ones after it fall on the timer's grid again.
std::vector<double> g_tickMs;
std::chrono::steady_clock::time_point g_timerSet;
void RecordTick(HWND, UINT, UINT_PTR, DWORD) {
  g_tickMs.push_back(
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_timerSet)
          .count());
  if (g_tickMs.size() == 2) std::this_thread::sleep_for(260ms);
}

TEST(Timers, ALateTickNeitherShiftsNorBunchesTheOnesAfterIt) {
  g_tickMs.clear();
  HWND w = CreateWindowForThread(Record, nullptr);
  g_timerSet = std::chrono::steady_clock::now();
  ASSERT_NE(SetTimer(w, 78, 100, RecordTick), 0u);
  while (g_tickMs.size() < 5) {
    win::WaitForInput(-1);
    Pump();
  }
  KillTimer(w, 78);
  DestroyWindow(w);
  ASSERT_EQ(g_tickMs.size(), 5u);
  EXPECT_NEAR(g_tickMs[0], 100, 30);
  EXPECT_NEAR(g_tickMs[1], 200, 30);
  EXPECT_GE(g_tickMs[2], 455);  // the one that came due while the thread was busy
  EXPECT_NEAR(g_tickMs[3], 500, 30) << "the ticks due at 300 and 400 ms are dropped";
  EXPECT_NEAR(g_tickMs[4], 600, 30);
}

TEST(Messages, WaitWakesForAPostFromAnotherThread) {
  HWND w = CreateWindowForThread(Record, nullptr);
  std::thread poster([&] {
    std::this_thread::sleep_for(20ms);
    PostMessageW(w, WM_USER, 0, 0);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(win::WaitForInput(5000));
  // Far below the 5000 ms limit, which shows that the post ended the wait and not the timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  poster.join();
  // Takes the posted message off the queue, so that it cannot wake a later test on this thread.
  Pump();
  DestroyWindow(w);
}

}  // namespace
