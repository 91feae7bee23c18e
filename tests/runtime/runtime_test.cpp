// Exit routines, fatal reports, worker threads and per-thread random numbers.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "platform/runtime/runtime.h"

namespace {

using namespace std::chrono_literals;

void First() { std::fputs("first\n", stderr); }
void Second() { std::fputs("second\n", stderr); }

// EXPECT_EXIT runs its block in a child process, so these registrations do not reach the other
// tests. The pattern is anchored at both ends, so a second "first" would fail it.
TEST(ExitRoutines, RunOnceEachInRegistrationOrder) {
  EXPECT_EXIT(
      {
        rt::RegisterExitRoutine(First);
        rt::RegisterExitRoutine(Second);
        rt::RegisterExitRoutine(First);  // already there: stays once
        rt::Shutdown(3);
      },
      ::testing::ExitedWithCode(3), "^first\nsecond\n$");
}

// An exit status keeps eight bits, so -1 is seen as 255. The first pattern also fixes the order:
// report, then exit routines.
TEST(FatalReports, TheirTextsAndExitCode) {
  EXPECT_EXIT(
      {
        rt::RegisterExitRoutine(First);
        rt::FatalError(rt::kStartupWindowFailed);
      },
      ::testing::ExitedWithCode(255),
      "\xE8\xBD\xBD\xE5\x85\xA5\xE5\x90\xAF\xE5\x8A\xA8\xE7\xAA\x97\xE5\x8F\xA3\xE5\xA4\xB1\xE8\xB4"
      "\xA5\nfirst\n");
  EXPECT_EXIT(rt::FatalAllocation(123456), ::testing::ExitedWithCode(255),
              "\xE5\x88\x86\xE9\x85\x8D 123456 \xE5\xAD\x97\xE8\x8A\x82\xE5\x86\x85\xE5\xAD\x98"
              "\xE5\xA4\xB1\xE8\xB4\xA5!");
  // The GBK form of the report has the same words.
  EXPECT_EQ(rt::GbkToUtf8(rt::kAllocationFailed),
            "\xE5\x88\x86\xE9\x85\x8D %d \xE5\xAD\x97\xE8\x8A\x82\xE5\x86\x85\xE5\xAD\x98"
            "\xE5\xA4\xB1\xE8\xB4\xA5!");
}

std::atomic<int> g_ran{0};
// Adds the parameter itself, so the sum 5 + 7 = 12 shows that both threads ran once with their own
// values.
void CountRun(void* p) { g_ran += static_cast<int>(reinterpret_cast<std::intptr_t>(p)); }

TEST(Threads, StartWithParameterAndOptionalHandle) {
  g_ran = 0;
  HANDLE h = reinterpret_cast<HANDLE>(1);
  ASSERT_TRUE(rt::StartThread(CountRun, reinterpret_cast<void*>(5), &h));
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(rt::StartThread(CountRun, reinterpret_cast<void*>(7)));  // handle closed at once
  for (int i = 0; i < 2000 && g_ran != 12; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(g_ran, 12);
  DWORD code = 0;
  // The count is raised inside the thread's routine, so the thread may still be active when 12 is
  // seen; its exit code has to be awaited separately.
  for (int i = 0; i < 2000 && GetExitCodeThread(h, &code) && code == STILL_ACTIVE; ++i)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_FALSE(rt::StartThread(nullptr));
}

std::atomic<bool> g_sawStop{false};
void WaitUntilStopped(void*) {
  while (!rt::ThreadStopRequested()) std::this_thread::sleep_for(1ms);
  g_sawStop = true;
}

// A kill changes the code seen through the handle at once, while the routine runs on until it next
// polls for the stop request.
TEST(Threads, KillMarksEndedAndAsksToStop) {
  g_sawStop = false;
  HANDLE h = nullptr;
  ASSERT_TRUE(rt::StartThread(WaitUntilStopped, nullptr, &h));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  rt::KillThread(h);
  ASSERT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 0xFFFFFFFFu);  // at once, before the thread has noticed
  for (int i = 0; i < 2000 && !g_sawStop; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(g_sawStop);
  // The flag is set just before the routine returns, so this gives the return time to happen
  // before the code is read again.
  std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 0xFFFFFFFFu);  // its own return does not overwrite the kill
  rt::KillThread(h);             // a second kill, and one of a closed handle, do nothing
  CloseHandle(h);
  rt::KillThread(h);
  rt::KillThread(nullptr);
}

// The kernel's count for the whole process, or -1 if the line is not found.
long ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stol(line.substr(8));
  return -1;
}

void Nothing(void*) {}

TEST(Threads, ManyShortThreadsLeaveNothingBehind) {
  const long before = ThreadCount();
  for (int i = 0; i < 300; ++i) {
    HANDLE h = nullptr;
    ASSERT_TRUE(rt::StartThread(Nothing, nullptr, &h));
    DWORD code = STILL_ACTIVE;
    while (GetExitCodeThread(h, &code) && code == STILL_ACTIVE) std::this_thread::yield();
    CloseHandle(h);
  }
  // An exit code can be visible shortly before the system thread is gone.
  std::this_thread::sleep_for(50ms);
  // The margin of 2 allows for unrelated threads; one left behind per start would add 300.
  EXPECT_LE(ThreadCount(), before + 2);
}

TEST(Random, PerThreadGeneratorsStartFromOneStateUntilSeeded) {
  // Each call draws on a new thread, which therefore has a fresh generator; the join completes the
  // list before it is returned.
  auto firstDraws = [] {
    std::vector<int> draws;
    std::thread([&] {
      for (int i = 0; i < 8; ++i) draws.push_back(rt::RandomInt(1, 4));
    }).join();
    return draws;
  };
  EXPECT_EQ(firstDraws(), firstDraws());
  for (int i = 0; i < 1000; ++i) {
    const int r = rt::RandomInt(1, 4);
    ASSERT_GE(r, 1);
    ASSERT_LE(r, 4);
    const double x = rt::Rnd();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
  }
  // Five slots let the values 1 to 4 index directly. Of 4000 draws each value expects 1000, with a
  // standard deviation near 27, so an even generator practically never falls to 800.
  int counts[5] = {};
  rt::Randomize();
  for (int i = 0; i < 4000; ++i) ++counts[rt::RandomInt(1, 4)];
  for (int k = 1; k <= 4; ++k) EXPECT_GT(counts[k], 800) << k;
}

}  // namespace
