// Waitable timers and the wait for a kernel object or new input of the calling thread.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/win/win.h"

struct LARGE_INTEGER {
  std::int64_t QuadPart;
};

// The wake mask bits of MsgWaitForMultipleObjects. The queue does not tell kinds of input apart:
// any of them in the mask wakes the wait for every kind of new input.
constexpr DWORD QS_KEY = 0x0001;
constexpr DWORD QS_MOUSEMOVE = 0x0002;
constexpr DWORD QS_MOUSEBUTTON = 0x0004;
constexpr DWORD QS_POSTMESSAGE = 0x0008;
constexpr DWORD QS_TIMER = 0x0010;
constexpr DWORD QS_PAINT = 0x0020;
constexpr DWORD QS_SENDMESSAGE = 0x0040;
constexpr DWORD QS_HOTKEY = 0x0080;

using PTIMERAPCROUTINE = void (*)(void* arg, DWORD timerLow, DWORD timerHigh);

// A timer that is unarmed and not signalled. A name is not supported (null only); an auto-reset
// timer is reset by the wait it ends, a manual-reset one only by arming it again.
HANDLE CreateWaitableTimerA(void* securityAttributes, BOOL manualReset, const char* name);

// Arms the timer, which stops being signalled until it comes due. `dueTime` counts 100 ns units:
// negative is relative to now, otherwise an absolute time since 1601-01-01 UTC (a past one is due
// at once). The absolute time is read against the system clock when the timer is armed; from
// then on the timer runs on the monotonic clock. A `period` in ms above 0 makes it come due again
// and again. Completion routines are not supported: one given makes the call fail.
BOOL SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* dueTime, LONG period,
                      PTIMERAPCROUTINE completionRoutine, void* completionArg, BOOL resume);
BOOL CancelWaitableTimer(HANDLE timer);

// Waits until one of `handles` (waitable timers; waitAll is not supported) is signalled, giving
// WAIT_OBJECT_0 + its index, or, with a non-zero `wakeMask`, until new input reaches the calling
// thread (see win::WaitForNewInput), giving WAIT_OBJECT_0 + count; WAIT_TIMEOUT after
// `milliseconds` (INFINITE: never). WAIT_FAILED for a handle that is no waitable timer, and when
// the calling thread is asked to stop.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask);

namespace win {
// The moment of the monotonic clock at which `dueTime` comes, seen from `now`. An absolute time is
// read against the system clock; waits beyond about a century are cut to that.
std::chrono::steady_clock::time_point DueMoment(std::int64_t dueTime,
                                                std::chrono::steady_clock::time_point now);
// Milliseconds from now until `dueTime`, in the form SetWaitableTimer takes, comes (rounded up);
// 0 when it has passed.
std::int64_t MillisecondsUntilDue(std::int64_t dueTime);
}  // namespace win
