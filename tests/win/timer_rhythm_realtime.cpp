// The refresh timer's rhythm over five real minutes: 60 ticks of a 5 s timer end within 0.1 s of
// 300 s, although the thread is busy for a while each time it wakes, as the program is while it
// paints. A timer that re-armed from the moment it was handled would be late by the sum of those
// delays.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/win/messages.h"

namespace {

using namespace std::chrono_literals;

int g_ticks = 0;
void Tick(HWND, UINT, UINT_PTR, DWORD) { ++g_ticks; }
LRESULT Ignore(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST(TimerRhythm, SixtyTicksOfFiveSecondsEndAtThreeHundredSeconds) {
  HWND w = CreateWindowForThread(Ignore, nullptr);
  const auto set = std::chrono::steady_clock::now();
  ASSERT_NE(SetTimer(w, 1, 5000, Tick), 0u);
  MSG m;
  while (g_ticks < 60) {
    win::WaitForInput(-1);
    std::this_thread::sleep_for(20ms);
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - set;
  std::printf("60 ticks of 5 s took %.3f s\n", took.count());
  EXPECT_NEAR(took.count(), 300.0 + 0.020, 0.1);
  KillTimer(w, 1);
  DestroyWindow(w);
}

}  // namespace
