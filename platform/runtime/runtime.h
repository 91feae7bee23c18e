// The application runtime: exit routines, fatal reports, worker threads, per-thread random
// numbers, and the passes over pending messages that keep a thread's windows answering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/runtime/text.h"
#include "platform/win/win.h"

namespace rt {

// The fatal reports, in GBK.
inline constexpr char kAllocationFailed[] =  // 分配 %d 字节内存失败!
    "\xB7\xD6\xC5\xE4 %d \xD7\xD6\xBD\xDA\xC4\xDA\xB4\xE6\xCA\xA7\xB0\xDC!";
inline constexpr char kStartupWindowFailed[] =  // 载入启动窗口失败
    "\xD4\xD8\xC8\xEB\xC6\xF4\xB6\xAF\xB4\xB0\xBF\xDA\xCA\xA7\xB0\xDC";

// Adds `routine` to the exit routines unless it is already there.
void RegisterExitRoutine(void (*routine)());
// The orderly shut-down: each exit routine once, in the order of registration, then the process
// ends with `exitCode` (-1 is seen by the parent as 255).
[[noreturn]] void Shutdown(int exitCode);

// Shows a fatal report (GBK text) on standard error, then shuts down with exit code -1.
[[noreturn]] void FatalError(const Text& report);
// The report of a failed allocation of `bytes` bytes.
[[noreturn]] void FatalAllocation(std::size_t bytes);

// Starts `routine` with `param` on a new thread. With `handle` given, the thread's handle is
// stored there (null when no thread could be made) and belongs to the caller; without it the
// handle is closed at once. True when the thread was started.
using ThreadRoutine = void (*)(void* param);
bool StartThread(ThreadRoutine routine, void* param = nullptr, HANDLE* handle = nullptr);
// Ends a thread without forcing it: from now on it reads as ended with exit code -1, it is asked
// to stop, and its blocking calls into the platform (transfers, waits, calls that wait for the
// main thread) return early. Whatever it holds is released as it unwinds.
void KillThread(HANDLE thread);
// True once the calling thread has been asked to stop.
bool ThreadStopRequested();

// Per-thread random numbers. A new thread starts from one fixed state until it is seeded.
void Randomize();                 // seeds the calling thread's generator from the tick count
double Rnd();                     // from 0 up to, not including, 1
int RandomInt(int min, int max);  // from min to max, both included

// One pass over the calling thread's pending messages: each is pre-translated, translated and
// dispatched; the pass stops before WM_QUIT and leaves it queued.
void DoEvents();
// Waits at least `milliseconds` (by the tick count) while the calling thread's messages keep
// being handled; sleeps between them. 0 or less returns at once, and so does a thread that is
// asked to stop.
void Delay(int milliseconds);

}  // namespace rt
