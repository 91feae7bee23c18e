// How long a long wait on a worker thread lasts when the worker is asked to stop while it waits.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/runtime/runtime.h"
#include "tests/support/clock.h"

namespace test_clock {

// Runs `wait` on a new thread, asks that thread to stop 100 ms later and returns how long `wait`
// took in ms; 0 when it had not returned 5 s after the stop request.
inline double MsUntilStopped(void (*wait)()) {
  struct Run {
    void (*wait)();
    std::atomic<double> took{0};
  };
  static Run run;  // outlives a worker that never returns
  run.wait = wait;
  run.took = 0;
  HANDLE thread = nullptr;
  if (!rt::StartThread(
          [](void* p) {
            auto* r = static_cast<Run*>(p);
            const auto start = Clock::now();
            r->wait();
            r->took = MsSince(start);
          },
          &run, &thread))
    return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  rt::KillThread(thread);
  for (int i = 0; i < 500 && run.took.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  CloseHandle(thread);
  return run.took.load();
}

}  // namespace test_clock
