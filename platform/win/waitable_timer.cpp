// Waitable timers over the monotonic clock, and the wait that watches them together with the
// calling thread's message queue.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/win/kernel_object.h"
#include "platform/win/messages.h"
#include "platform/win/timeout.h"
#include "platform/win/wait.h"

namespace win {
namespace {

using Clock = std::chrono::steady_clock;

// No thread drives a timer: it is found to be due only when a wait calls SignalledLocked. Until
// then it stays armed, even with its due time past. The mutex guards all the other fields.
struct WaitableTimer : KernelObject {
  std::mutex mutex;
  bool manualReset = false;
  bool armed = false;
  bool signalled = false;
  Clock::time_point due{};
  std::chrono::milliseconds period{0};
  std::vector<DWORD> waiters;  // threads waiting on it, told when it is armed again

  // Brings the state up to `now`; true when signalled.
  bool SignalledLocked(Clock::time_point now) {
    if (armed && now >= due) {
      signalled = true;
      if (period.count() > 0) {
        // Moves the due time past now in whole periods, so missed ones count as one signal. With
        // due at 100 ms, a period of 50 and now at 230: 130 / 50 = 2, plus 1 is 3, so due becomes
        // 250.
        due += period * ((now - due) / period + 1);
      } else {
        armed = false;
      }
    }
    return signalled;
  }

  void TellWaiters() {
    std::vector<DWORD> threads;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Copied so that the timer is not locked while InterruptWait runs. The caller must not hold
      // the mutex either, since it is locked here.
      threads = waiters;
    }
    for (DWORD thread : threads) InterruptWait(thread);
  }
};

// Keeps the calling thread on the waiter lists of the timers while it waits on them.
class WaiterRegistration {
 public:
  WaiterRegistration(const std::vector<std::shared_ptr<WaitableTimer>>& timers, DWORD thread)
      : timers_(timers), thread_(thread) {
    for (auto& timer : timers_) {
      std::lock_guard<std::mutex> lock(timer->mutex);
      timer->waiters.push_back(thread_);
    }
  }
  ~WaiterRegistration() {
    for (auto& timer : timers_) {
      std::lock_guard<std::mutex> lock(timer->mutex);
      // Takes out one entry for each one put in, so a timer passed twice, or watched by other
      // threads too, keeps the right entries.
      auto it = std::find(timer->waiters.begin(), timer->waiters.end(), thread_);
      if (it != timer->waiters.end()) timer->waiters.erase(it);
    }
  }
  WaiterRegistration(const WaiterRegistration&) = delete;
  WaiterRegistration& operator=(const WaiterRegistration&) = delete;

 private:
  const std::vector<std::shared_ptr<WaitableTimer>>& timers_;
  DWORD thread_;
};

}  // namespace

}  // namespace win

using win::WaitableTimer;

HANDLE CreateWaitableTimerA(void*, BOOL manualReset, const char* name) {
  if (name) return nullptr;
  auto timer = std::make_shared<WaitableTimer>();
  timer->manualReset = manualReset != FALSE;
  return win::InsertHandle(timer);
}

BOOL SetWaitableTimer(HANDLE handle, const LARGE_INTEGER* dueTime, LONG period,
                      PTIMERAPCROUTINE completionRoutine, void*, BOOL) {
  auto timer = win::LookupHandleAs<WaitableTimer>(handle);
  if (!timer || !dueTime || period < 0 || completionRoutine) return FALSE;
  {
    std::lock_guard<std::mutex> lock(timer->mutex);
    timer->due = win::DueMoment(dueTime->QuadPart, win::Clock::now());
    timer->period = std::chrono::milliseconds(period);
    timer->armed = true;
    timer->signalled = false;
  }
  // A thread asleep until the old due time must work out its wait again: with the timer moved from
  // 10 s to 1 s ahead, it would otherwise sleep on.
  timer->TellWaiters();
  return TRUE;
}

BOOL CancelWaitableTimer(HANDLE handle) {
  auto timer = win::LookupHandleAs<WaitableTimer>(handle);
  if (!timer) return FALSE;
  std::lock_guard<std::mutex> lock(timer->mutex);
  // Waiters need not be told: one that wakes at the old due time finds the timer unarmed and goes
  // on waiting.
  timer->armed = false;
  return TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask) {
  if (waitAll || (count > 0 && !handles)) return WAIT_FAILED;
  std::vector<std::shared_ptr<WaitableTimer>> timers;
  for (DWORD i = 0; i < count; ++i) {
    auto timer = win::LookupHandleAs<WaitableTimer>(handles[i]);
    if (!timer) return WAIT_FAILED;
    timers.push_back(std::move(timer));
  }
  const DWORD self = GetCurrentThreadId();
  const win::WaiterRegistration registration(timers, self);
  const win::StopCallback onStop([self] { win::InterruptWait(self); });
  const auto start = win::Clock::now();
  std::optional<win::Clock::time_point> deadline;
  if (milliseconds != INFINITE) deadline = start + std::chrono::milliseconds(milliseconds);
  for (;;) {
    // Taken before the timers are read, so that one armed meanwhile interrupts the wait below.
    const std::uint64_t epoch = win::WaitEpoch();
    if (win::StopRequested()) return WAIT_FAILED;
    const auto now = win::Clock::now();
    std::optional<win::Clock::time_point> next = deadline;
    for (DWORD i = 0; i < count; ++i) {
      WaitableTimer& timer = *timers[i];
      std::lock_guard<std::mutex> lock(timer.mutex);
      if (timer.SignalledLocked(now)) {
        if (!timer.manualReset) timer.signalled = false;
        return WAIT_OBJECT_0 + i;
      }
      if (timer.armed && (!next || timer.due < *next)) next = timer.due;
    }
    if (deadline && now >= *deadline) return WAIT_TIMEOUT;
    const int wait = next ? win::TimeoutMs(*next - now, 1) : -1;
    if (win::WaitForNewInput(wait, epoch, wakeMask != 0)) return WAIT_OBJECT_0 + count;
  }
}
