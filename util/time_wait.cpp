// The time in milliseconds, read through the script control, and a wait that keeps the calling
// thread's windows answering.
#include <chrono>
#include <limits>
#include <thread>

#include "platform/runtime/automation.h"
#include "platform/runtime/runtime.h"
#include "platform/win/com.h"
#include "platform/win/wait.h"
#include "util/util.h"

namespace util {

// The time comes from a script's Date rather than from the C++ clock, so that where no script
// engine can be made the text is empty and the open button answers as before the opening moment.
Text CurrentTimeMillis() {
  const HRESULT init = CoInitialize(nullptr);
  const bool initialised = init == S_OK || init == S_FALSE;
  rt::Automation control;
  control.Create("ScriptControl");
  control.SetProperty("Language", "JScript");
  control.Call("ExecuteStatement", {"function time(){return new Date().getTime()}"});
  rt::Variant result = control.Call("Run", {"time"});
  Text text = rt::VariantToText(result);
  rt::VariantClear(result);
  control.Release();
  if (initialised) CoUninitialize();
  return text;
}

std::int32_t WaitMultiplier(std::int32_t unit, bool intervalGiven) {
  switch (unit) {
    case 0:
      return intervalGiven ? 1 : 18000000;
    case 1:
      return 1000;
    case 2:
      return 60000;
    case 3:
      return 3600000;
    default:
      return unit;
  }
}

std::int64_t WaitDueTime(std::int32_t interval, std::int32_t multiplier) {
  const double due = static_cast<double>(interval) * static_cast<double>(multiplier) * -10000.0;
  // Waits of some 29,000 years and more do not fit; they are held at the limits rather than
  // converted out of range.
  constexpr double kLimit = 9223372036854775807.0;  // 2^63, the first value that does not fit
  if (due >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (due <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(due);  // toward zero
}

bool WaitPumping(std::optional<std::int32_t> interval, std::int32_t unit) {
  constexpr DWORD kWakeMask = QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_POSTMESSAGE | QS_TIMER |
                              QS_PAINT | QS_SENDMESSAGE | QS_HOTKEY;
  const std::int32_t multiplier = WaitMultiplier(unit, interval.has_value());
  const LARGE_INTEGER due{WaitDueTime(interval.value_or(0), multiplier)};
  const auto plainEnd = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(win::MillisecondsUntilDue(due.QuadPart));

  bool timerWaited = false;
  HANDLE timer = CreateWaitableTimerA(nullptr, FALSE, nullptr);
  if (timer && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
    for (;;) {
      const DWORD result = MsgWaitForMultipleObjects(1, &timer, FALSE, INFINITE, kWakeMask);
      if (result == WAIT_OBJECT_0) {
        timerWaited = true;
        break;
      }
      if (result != WAIT_OBJECT_0 + 1) break;
      rt::DoEvents();  // new input: handle it, then wait on for the same timer
    }
  }
  if (timer) CloseHandle(timer);
  // Without a timer to wait on, or with a wait that fails, the loop would spin or never end: the
  // rest of the time is slept instead. A thread asked to stop does not wait at all.
  if (!timerWaited && !rt::ThreadStopRequested()) std::this_thread::sleep_until(plainEnd);
  return true;
}

}  // namespace util
