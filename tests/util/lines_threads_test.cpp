// Lines of a CR LF list, random numbers, thread states and processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "platform/runtime/runtime.h"
#include "util/util.h"

namespace {

using util::Text;

struct LinesCase {
  Text text;
  std::int32_t count;
};

TEST(Lines, CountTable) {
  const LinesCase cases[] = {
      {"", 0},     {"a", 1},        {"a\r\n", 1}, {"a\r\nb", 2}, {"a\r\n\r\nb", 3},
      {"\r\n", 1}, {"\r\n\r\n", 2}, {"a\rb", 1},  {"a\nb", 1},   {"\xB0\r\nb", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(util::CountLines(c.text), c.count) << '"' << c.text << '"';
}

TEST(Lines, NthLine) {
  const Text text = "one\r\n\r\nthree";
  EXPECT_EQ(util::NthLine(text, 1), "one");
  EXPECT_EQ(util::NthLine(text, 2), "");
  EXPECT_EQ(util::NthLine(text, 3), "three");
  EXPECT_EQ(util::NthLine(text, 4), "");
  EXPECT_EQ(util::NthLine(text, 0), "");
  EXPECT_EQ(util::NthLine(text, -1), "");
  EXPECT_EQ(util::NthLine("", 1), "");
}

TEST(Random, RangesHold) {
  for (int i = 0; i < 2000; ++i) {
    const std::int32_t r = util::RandomInRange(-10, 10);
    ASSERT_GE(r, -10);
    ASSERT_LE(r, 10);
    ASSERT_EQ(util::RandomInRange(7, 7), 7);
  }
  // The size-0 range (min one above max) must not divide by zero.
  (void)util::RandomInRange(5, 4);
  (void)util::RandomInRange(INT32_MIN, INT32_MAX);
}

TEST(Random, LinePicksCoverTheList) {
  std::set<Text> seen;
  for (int i = 0; i < 20000 && seen.size() < 873; ++i) {
    const Text t = util::RandomText(1, 873);
    const std::int32_t n = rt::ToInt(t);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 873);
    ASSERT_EQ(t, rt::NumberText(n));  // plain digits: never 007 or 7.0
    seen.insert(t);
  }
  EXPECT_GT(seen.size(), 800u);
}

TEST(Random, Parity) {
  EXPECT_EQ(util::RandomText(4, 4, 1), "5");
  EXPECT_EQ(util::RandomText(4, 4, 2), "6");
  EXPECT_EQ(util::RandomText(-3, -3, 1), "-1");
  EXPECT_EQ(util::RandomText(-3, -3, 2), "0");
  EXPECT_EQ(util::RandomText(7, 7, 1), "7");
  EXPECT_EQ(util::RandomText(7, 7, 2), "8");
  for (int parity : {0, 3, -1}) EXPECT_EQ(util::RandomText(4, 4, parity), "4");
}

std::atomic<bool> g_release{false};
void WaitForRelease(void*) {
  while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(Threads, StateFollowsTheThread) {
  EXPECT_EQ(util::ThreadState(nullptr), 0);
  g_release = false;
  HANDLE h = nullptr;
  ASSERT_TRUE(rt::StartThread(WaitForRelease, nullptr, &h));
  EXPECT_EQ(util::ThreadState(h), 2);  // running from before the routine starts
  g_release = true;
  for (int i = 0; i < 2000 && util::ThreadState(h) == 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(util::ThreadState(h), 1);
  EXPECT_EQ(util::ThreadState(h), 1);  // the handle stays valid until it is closed
  CloseHandle(h);
  EXPECT_EQ(util::ThreadState(h), 0);
}

DWORD ReturnStillActive(void*) { return STILL_ACTIVE; }

TEST(Threads, ExitCodeOfStillActiveReadsAsRunning) {
  HANDLE h = CreateThread(nullptr, 0, ReturnStillActive, nullptr, 0, nullptr);
  ASSERT_NE(h, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(util::ThreadState(h), 2);
  CloseHandle(h);
}

TEST(Processes, TerminateById) {
  EXPECT_EQ(util::CurrentProcessId(), static_cast<std::int32_t>(getpid()));
  // A process that does not exist.
  EXPECT_FALSE(util::TerminateProcessById(0x3FFFFFFF));

  // Another process ends.
  const pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(3);
  }
  EXPECT_TRUE(util::TerminateProcessById(child));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));

  // With no id, the calling process ends at once with exit code 0, running no exit routines.
  EXPECT_EXIT(
      {
        rt::RegisterExitRoutine([] { _exit(9); });
        util::TerminateProcessById();
        _exit(5);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
