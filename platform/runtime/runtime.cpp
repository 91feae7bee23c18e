#include "platform/runtime/runtime.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/win/kernel_object.h"
#include "platform/win/messages.h"

namespace rt {
namespace {

std::mutex g_exitMutex;
std::vector<void (*)()> g_exitRoutines;
// Set by the first Shutdown, so that the exit routines run once however often it is called.
std::atomic<bool> g_shutdownBegun{false};

struct ThreadStart {
  ThreadRoutine routine;
  void* param;
};

DWORD ThreadTrampoline(void* p) {
  const ThreadStart start = *static_cast<ThreadStart*>(p);
  delete static_cast<ThreadStart*>(p);
  start.routine(start.param);
  return 0;
}

thread_local std::uint32_t t_randomState = 0x50000;

}  // namespace

void RegisterExitRoutine(void (*routine)()) {
  if (!routine) return;
  std::lock_guard<std::mutex> lock(g_exitMutex);
  for (auto r : g_exitRoutines)
    if (r == routine) return;
  g_exitRoutines.push_back(routine);
}

void Shutdown(int exitCode) {
  if (!g_shutdownBegun.exchange(true)) {
    std::vector<void (*)()> routines;
    {
      std::lock_guard<std::mutex> lock(g_exitMutex);
      routines = g_exitRoutines;
    }
    for (auto routine : routines) routine();
  }
  std::fflush(nullptr);
  // Worker threads may still run: static destructors must not pull the ground from under them.
  _exit(exitCode & 0xFF);
}

void FatalError(const Text& report) {
  const std::string utf8 = GbkToUtf8(report);
  std::fprintf(stderr, "%s\n", utf8.c_str());
  std::fflush(stderr);
  Shutdown(-1);
}

void FatalAllocation(std::size_t bytes) {
  // Memory is short: the report (kAllocationFailed in UTF-8) is formatted on the stack.
  char utf8[160];
  std::snprintf(utf8, sizeof utf8,
                "\xE5\x88\x86\xE9\x85\x8D %zu \xE5\xAD\x97\xE8\x8A\x82\xE5\x86\x85\xE5\xAD\x98"
                "\xE5\xA4\xB1\xE8\xB4\xA5!\n",
                bytes);
  if (write(2, utf8, std::char_traits<char>::length(utf8)) < 0) {
    // Nothing more can be done with a report that cannot be written.
  }
  Shutdown(-1);
}

bool StartThread(ThreadRoutine routine, void* param, HANDLE* handle) {
  if (handle) *handle = nullptr;
  if (!routine) return false;
  auto* start = new ThreadStart{routine, param};
  HANDLE h = ::CreateThread(nullptr, 0, ThreadTrampoline, start, 0, nullptr);
  if (!h) {
    delete start;
    return false;
  }
  if (handle) {
    *handle = h;
  } else {
    ::CloseHandle(h);
  }
  return true;
}

void KillThread(HANDLE thread) { win::RequestThreadStop(thread, static_cast<DWORD>(-1)); }

bool ThreadStopRequested() { return win::StopRequested(); }

void Randomize() { t_randomState = (GetTickCount() * 0x343FDu + 0x269EC3u) & 0xFFFFFFu; }

double Rnd() {
  t_randomState = (t_randomState * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
  return static_cast<double>(t_randomState) / 16777216.0;
}

int RandomInt(int min, int max) {
  if (max < min) std::swap(min, max);
  const double span = static_cast<double>(max) - static_cast<double>(min) + 1.0;
  return static_cast<int>(static_cast<double>(min) + static_cast<long long>(Rnd() * span));
}

void DoEvents() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (msg.message == WM_QUIT) return;
    // Take a message of the kind just seen: a sent message handled inside the peek may have
    // queued WM_QUIT in the meantime, and that has to stay queued.
    if (!PeekMessageW(&msg, nullptr, msg.message, msg.message, PM_REMOVE)) continue;
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Delay(int milliseconds) {
  if (milliseconds <= 0) return;
  // The monotonic clock in full precision: a deadline by whole ticks could end up to a
  // millisecond short.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  const DWORD self = GetCurrentThreadId();
  win::StopCallback onStop([self] { win::InterruptWait(self); });
  for (;;) {
    const std::uint64_t epoch = win::WaitEpoch();
    DoEvents();
    if (win::StopRequested()) return;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return;
    // Sleeps until something new reaches the queue; a WM_QUIT left queued does not wake it.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    win::WaitForNewInput(static_cast<int>(ms), epoch);
  }
}

}  // namespace rt
