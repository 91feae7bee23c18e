/*
 * Gives each thread a message queue and lets windows, timers and senders on other threads work
 * through it. Posted messages wait in the queue until PeekMessageW returns them, while messages
 * sent from another thread are run inside PeekMessageW as the sender blocks. Timer messages are
 * not stored but made when a timer is found due. The global lock guards the lookup of queues and
 * windows, each queue has a lock of its own, and window procedures and sent work run with neither
 * held.
 */
#include "platform/win/messages.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win/kernel_object.h"
#include "platform/win/timeout.h"
#include "platform/win/window.h"

namespace win {
namespace {

using Clock = std::chrono::steady_clock;

// A sent message or a piece of work waiting for the window's thread. The sender may give up and
// return; the record then lives on until the window's thread has dropped it.
struct Sent {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::function<void()> work;  // a copy: it may run after an abandoned sender has returned
  // Guards done and result, which the sender waits for.
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  LRESULT result = 0;
};

// One timer of a queue, known by its window and id together. Without a proc its ticks go to the
// window's procedure.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  Clock::time_point due;
};

// The input of one thread. Windows share ownership of it, so it can outlive the thread. Its mutex
// guards everything except threadId, which is set before the queue is shared.
struct Queue {
  DWORD threadId = 0;
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<Sent>> sent;
  std::vector<Timer> timers;
  WindowSystemHooks hooks;
  bool hasHooks = false;
  // Once set, posts and sends to this queue from any thread are refused.
  bool ended = false;
  // Input is new until the thread looks at its queue: what arrives after the last look, and
  // timers that come due after it. Waits for new input are ended early by interrupts.
  std::uint64_t arrivals = 0;
  // Comparing this with arrivals tells whether anything came after the last look, even if older
  // messages are still queued.
  std::uint64_t seenArrivals = 0;
  Clock::time_point seenAt{};
  std::uint64_t interrupts = 0;
};

struct Window {
  WNDPROC proc = nullptr;
  void* data = nullptr;
  std::shared_ptr<Queue> queue;
};

std::mutex g_mutex;  // guards the two maps below, never held while calling out
// Weak, so that the map does not keep the queue of an ended thread alive.
std::map<DWORD, std::weak_ptr<Queue>> g_queues;
std::map<HWND, std::shared_ptr<Window>> g_windows;
// Only ever counts up, so the handle of a destroyed window does not come back for another one.
std::uintptr_t g_nextWindow = 0x10000;
UINT_PTR g_nextTimerId = 0x7000;

// The calling thread's queue, registered while the thread lives.
struct QueueSlot {
  std::shared_ptr<Queue> queue;
  ~QueueSlot() {
    if (!queue) return;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_queues.erase(queue->threadId);
    }
    EndQueue(*queue);
  }
  static void EndQueue(Queue& q) {
    std::deque<std::shared_ptr<Sent>> abandoned;
    {
      // Setting the flag and taking the waiting messages under one lock leaves no gap: Send checks
      // the flag under the same lock, so no message can slip in afterwards and leave its sender
      // waiting.
      std::lock_guard<std::mutex> lock(q.mutex);
      q.ended = true;
      abandoned.swap(q.sent);
    }
    for (auto& s : abandoned) Finish(*s, 0);
  }
  // Releases the sender of a message. It is reached when the message was handled, when its queue
  // or window ends, or when the sending thread is asked to stop.
  static void Finish(Sent& s, LRESULT result) {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.result = result;
    s.done = true;
    s.cv.notify_all();
  }
};
thread_local QueueSlot t_slot;

// The queue is made on first use. Until then, PostThreadMessageW and InterruptWait find nothing
// for the thread.
Queue& CurrentQueue() {
  if (!t_slot.queue) {
    auto q = std::make_shared<Queue>();
    q->threadId = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_queues[q->threadId] = q;
    t_slot.queue = q;
  }
  return *t_slot.queue;
}

// The returned pointer keeps the record usable even if the window is destroyed meanwhile.
std::shared_ptr<Window> FindWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_windows.find(hwnd);
  return it == g_windows.end() ? nullptr : it->second;
}

void Wake(Queue& q) {
  // Called with q.mutex held, so a waiter cannot miss it.
  ++q.arrivals;
  q.cv.notify_all();
  // The hook runs with q.mutex held, so it must not call back into functions that lock this queue.
  if (q.hasHooks && q.hooks.wake) q.hooks.wake();
}

bool HasInputLocked(Queue& q, Clock::time_point now) {
  if (!q.posted.empty() || !q.sent.empty()) return true;
  for (const Timer& t : q.timers)
    if (t.due <= now) return true;
  return false;
}

// A timer keeps its rhythm: the next tick is due one interval after the last one was due, not
// after it was handled, so lateness never piles up. Ticks missed while the thread was busy are
// skipped rather than delivered in a burst.
Clock::time_point NextDue(Clock::time_point due, UINT elapseMs, Clock::time_point now) {
  const auto interval = std::chrono::milliseconds(elapseMs);
  due += interval;
  // Goes to the first tick after now. With an interval of 100, a tick due at 1000 and handled at
  // 1350 first moves to 1100; then (250 / 100 + 1) * 100 = 300 is added, giving 1400. A tick due
  // exactly now is also passed over, so the result is always later than now.
  if (due <= now) due += ((now - due) / interval + 1) * interval;
  return due;
}

bool HasNewInputLocked(Queue& q, Clock::time_point now) {
  if (q.arrivals != q.seenArrivals) return true;
  for (const Timer& t : q.timers)
    if (t.due > q.seenAt && t.due <= now) return true;
  return false;
}

void MarkSeenLocked(Queue& q, Clock::time_point now) {
  q.seenArrivals = q.arrivals;
  q.seenAt = now;
}

// Milliseconds until the next timer is due, bounded by `limitMs` (-1: no limit).
int TimeoutLocked(Queue& q, int limitMs, Clock::time_point now) {
  int result = limitMs;
  for (const Timer& t : q.timers) {
    const int left = TimeoutMs(t.due - now, 0);
    // A negative result means no limit so far, so any timer replaces it: from -1, waits of 40 and
    // 15 give 40, then 15.
    if (result < 0 || left < result) result = left;
  }
  return result;
}

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto window = FindWindow(hwnd);
  if (!window || !window->proc) return 0;
  return window->proc(hwnd, msg, wParam, lParam);
}

// Handles the sent messages waiting in the calling thread's queue.
void HandleSent(Queue& q) {
  // Messages are taken one at a time and run with the lock free, so a procedure may itself post,
  // send or read messages.
  for (;;) {
    std::shared_ptr<Sent> s;
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      if (q.sent.empty()) return;
      s = std::move(q.sent.front());
      q.sent.pop_front();
    }
    LRESULT result = 0;
    if (s->work) {
      s->work();
    } else {
      result = CallProc(s->hwnd, s->msg, s->wParam, s->lParam);
    }
    QueueSlot::Finish(*s, result);
  }
}

bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd && m.hwnd != hwnd) return false;
  // Two zero bounds let every message number through; otherwise both ends belong to the range.
  if ((lo || hi) && (m.message < lo || m.message > hi)) return false;
  return true;
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::function<void()> work,
             bool* ran) {
  auto window = FindWindow(hwnd);
  if (!window) return 0;
  Queue& target = *window->queue;
  // A thread sending to its own window calls the procedure directly, since queueing would make it
  // wait for itself.
  if (target.threadId == GetCurrentThreadId()) {
    if (ran) *ran = true;
    if (work) {
      work();
      return 0;
    }
    return window->proc ? window->proc(hwnd, msg, wParam, lParam) : 0;
  }
  auto s = std::make_shared<Sent>();
  s->hwnd = hwnd;
  s->msg = msg;
  s->wParam = wParam;
  s->lParam = lParam;
  s->work = std::move(work);
  {
    std::lock_guard<std::mutex> lock(target.mutex);
    // Here ran stays untouched, so RunOnWindowThread reports false.
    if (target.ended) return 0;
    target.sent.push_back(s);
    Wake(target);
  }
  // A stop request for this thread releases the wait; the message may still be handled later.
  StopCallback onStop([s] { QueueSlot::Finish(*s, 0); });
  std::unique_lock<std::mutex> lock(s->mutex);
  // The condition is tested before sleeping, so a message finished before this point is not
  // missed.
  s->cv.wait(lock, [&] { return s->done; });
  if (ran) *ran = !StopRequested();
  return s->result;
}

}  // namespace

void InstallWindowSystemHooks(WindowSystemHooks hooks) {
  Queue& q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q.mutex);
  q.hooks = std::move(hooks);
  q.hasHooks = true;
}

bool WaitForInput(int timeoutMs) {
  Queue& q = CurrentQueue();
  std::unique_lock<std::mutex> lock(q.mutex);
  auto now = Clock::now();
  if (HasInputLocked(q, now)) return true;
  const int wait = TimeoutLocked(q, timeoutMs, now);
  if (q.hasHooks && q.hooks.wait) {
    // Copied so that the hook can block with the lock free; other threads need the lock to add
    // input.
    auto waitHook = q.hooks.wait;
    lock.unlock();
    const bool event = waitHook(wait);
    lock.lock();
    return event || HasInputLocked(q, Clock::now());
  }
  if (wait < 0) {
    q.cv.wait(lock, [&] { return HasInputLocked(q, Clock::now()); });
    return true;
  }
  const auto deadline = now + std::chrono::milliseconds(wait);
  // The deadline already allows for the nearest timer, so the condition looks only at messages;
  // due timers are picked up by the check below.
  q.cv.wait_until(lock, deadline, [&] { return !q.posted.empty() || !q.sent.empty(); });
  return HasInputLocked(q, Clock::now());
}

// A caller takes this number before it checks whatever it waits for and then hands it to
// WaitForNewInput. If it read 4 and an interrupt makes it 5 before the wait begins, the difference
// ends the wait at once, so the interrupt is not lost.
std::uint64_t WaitEpoch() {
  Queue& q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q.mutex);
  return q.interrupts;
}

void InterruptWait(DWORD threadId) {
  std::shared_ptr<Queue> q;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_queues.find(threadId);
    // The thread may be ending; a pointer obtained here keeps its queue alive until the interrupt
    // is recorded.
    if (it != g_queues.end()) q = it->second.lock();
  }
  if (!q) return;
  std::lock_guard<std::mutex> lock(q->mutex);
  ++q->interrupts;
  q->cv.notify_all();
  if (q->hasHooks && q->hooks.wake) q->hooks.wake();
}

bool WaitForNewInput(int timeoutMs, std::uint64_t epoch, bool watchInput) {
  Queue& q = CurrentQueue();
  std::unique_lock<std::mutex> lock(q.mutex);
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    const auto now = Clock::now();
    // New input is looked for before interrupts and the deadline, so it is reported even with a
    // timeout of 0.
    if (watchInput && HasNewInputLocked(q, now)) {
      MarkSeenLocked(q, now);
      return true;
    }
    // Tested on each round, so an interrupt also ends a wait that ignores input.
    if (q.interrupts != epoch) return false;
    if (timeoutMs >= 0 && now >= deadline) return false;
    int wait = -1;
    if (timeoutMs >= 0) {
      wait = TimeoutMs(deadline - now, 1);
    }
    // Messages still wake this sleep, but the loop then finds neither an interrupt nor the
    // deadline and sleeps again for the time left.
    if (!watchInput) {
      if (wait < 0) {
        q.cv.wait(lock);
      } else {
        q.cv.wait_for(lock, std::chrono::milliseconds(wait));
      }
      continue;
    }
    // Timers already due were seen; only those still to come bound the sleep.
    for (const Timer& t : q.timers) {
      if (t.due <= now) continue;
      const int left = TimeoutMs(t.due - now, 1);
      if (wait < 0 || left < wait) wait = left;
    }
    if (q.hasHooks && q.hooks.wait) {
      auto waitHook = q.hooks.wait;
      lock.unlock();
      const bool event = waitHook(wait);
      lock.lock();
      if (event) {
        // An event from the hook counts as input even if nothing was added to the queue, so the
        // look is recorded here too.
        MarkSeenLocked(q, Clock::now());
        return true;
      }
    } else if (wait < 0) {
      q.cv.wait(lock);
    } else {
      // Waking proves nothing by itself; the next round decides why the sleep ended.
      q.cv.wait_for(lock, std::chrono::milliseconds(wait));
    }
  }
}

bool RunOnWindowThread(HWND hwnd, const std::function<void()>& work) {
  bool ran = false;
  Send(
      hwnd, 0, 0, 0, work ? work : [] {}, &ran);
  return ran;
}

// Releases waiting senders before the thread ends. The queue stays registered until then, but
// refuses new messages.
void EndMessageQueue() { QueueSlot::EndQueue(CurrentQueue()); }

}  // namespace win

using win::CurrentQueue;
using win::Queue;

HWND CreateWindowForThread(WNDPROC proc, void* data) {
  if (!proc) return nullptr;
  auto window = std::make_shared<win::Window>();
  window->proc = proc;
  window->data = data;
  // Makes sure the slot is filled before it is read. It must come before the lock below, because
  // creating a queue takes g_mutex as well.
  CurrentQueue();
  window->queue = win::t_slot.queue;
  std::lock_guard<std::mutex> lock(win::g_mutex);
  HWND hwnd = reinterpret_cast<HWND>(win::g_nextWindow);
  win::g_nextWindow += 0x10;
  win::g_windows.emplace(hwnd, std::move(window));
  return hwnd;
}

void* GetWindowData(HWND hwnd) {
  auto window = win::FindWindow(hwnd);
  return window ? window->data : nullptr;
}

BOOL IsWindow(HWND hwnd) { return win::FindWindow(hwnd) ? TRUE : FALSE; }

// Declared with the other window functions in platform/win/window.h. The procedure is read on the
// window's own thread, which is also the only thread that replaces it.
WNDPROC SetWindowProcedure(HWND hwnd, WNDPROC proc) {
  auto window = win::FindWindow(hwnd);
  // A null procedure is refused, which leaves the present one in place.
  if (!window || !proc) return nullptr;
  std::lock_guard<std::mutex> lock(win::g_mutex);
  WNDPROC previous = window->proc;
  window->proc = proc;
  // Handed back so that the new procedure can pass messages on, as HostProc does.
  return previous;
}

BOOL DestroyWindow(HWND hwnd) {
  auto window = win::FindWindow(hwnd);
  if (!window) return FALSE;
  // Runs while the window is still registered, so the procedure can still look it up and kill its
  // timers.
  if (window->proc) window->proc(hwnd, WM_DESTROY, 0, 0);
  {
    std::lock_guard<std::mutex> lock(win::g_mutex);
    win::g_windows.erase(hwnd);
  }
  Queue& q = *window->queue;
  std::vector<std::shared_ptr<win::Sent>> released;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    std::erase_if(q.timers, [&](const win::Timer& t) { return t.hwnd == hwnd; });
    std::erase_if(q.posted, [&](const MSG& m) { return m.hwnd == hwnd; });
    for (auto it = q.sent.begin(); it != q.sent.end();) {
      if ((*it)->hwnd == hwnd) {
        // Collected here and finished after the queue's lock is released, so that senders waiting
        // on this window return with 0.
        released.push_back(*it);
        it = q.sent.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& s : released) win::QueueSlot::Finish(*s, 0);
  return TRUE;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto window = win::FindWindow(hwnd);
  if (!window) return FALSE;
  Queue& q = *window->queue;
  std::lock_guard<std::mutex> lock(q.mutex);
  if (q.ended) return FALSE;
  q.posted.push_back(MSG{hwnd, msg, wParam, lParam, GetTickCount()});
  win::Wake(q);
  return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Queue> q;
  {
    std::lock_guard<std::mutex> lock(win::g_mutex);
    auto it = win::g_queues.find(threadId);
    if (it != win::g_queues.end()) q = it->second.lock();
  }
  if (!q) return FALSE;
  std::lock_guard<std::mutex> lock(q->mutex);
  if (q->ended) return FALSE;
  q->posted.push_back(MSG{nullptr, msg, wParam, lParam, GetTickCount()});
  win::Wake(*q);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  Queue& q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q.mutex);
  // Belongs to no window, so a read restricted to one window passes over it. Messages posted
  // earlier come out first.
  q.posted.push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, GetTickCount()});
  win::Wake(q);
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return win::Send(hwnd, msg, wParam, lParam, nullptr, nullptr);
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  Queue& q = CurrentQueue();
  std::function<void()> pump;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    if (q.hasHooks) pump = q.hooks.pump;
    // Marked before the pump runs, so whatever the pump or another thread adds from here on still
    // counts as new.
    win::MarkSeenLocked(q, win::Clock::now());
  }
  if (pump) pump();
  // Sent messages run here and are not returned to the caller; they go ahead of everything posted.
  win::HandleSent(q);
  std::lock_guard<std::mutex> lock(q.mutex);
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!win::Matches(*it, hwnd, filterMin, filterMax)) continue;
    if (msg) *msg = *it;
    if (removeMsg & PM_REMOVE) q.posted.erase(it);
    return TRUE;
  }
  const auto now = win::Clock::now();
  win::Timer* due = nullptr;
  for (win::Timer& t : q.timers) {
    // Timers are considered only when no posted message matched, and among those due the one
    // longest overdue goes first.
    if (t.due <= now && (!due || t.due < due->due)) due = &t;
  }
  if (due) {
    // The callback travels in lParam, where DispatchMessageW finds it.
    MSG m{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), GetTickCount()};
    if (win::Matches(m, hwnd, filterMin, filterMax)) {
      if (msg) *msg = m;
      // Without PM_REMOVE the timer stays due, and the next look reports it again.
      if (removeMsg & PM_REMOVE) due->due = win::NextDue(due->due, due->elapse, now);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  MSG m{};
  while (!PeekMessageW(&m, hwnd, filterMin, filterMax, PM_REMOVE)) win::WaitForInput(-1);
  if (msg) *msg = m;
  // WM_QUIT is still copied to the caller, whose loop ends on FALSE.
  return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // A timer with a callback bypasses the window procedure; the tooltip delay arrives this way.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  return win::CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// The queue a window's timers live in: the window's thread's, or the calling thread's for
// timers of no window. Null for a window that does not exist.
static std::shared_ptr<Queue> TimerQueue(HWND hwnd) {
  if (!hwnd) {
    CurrentQueue();
    return win::t_slot.queue;
  }
  auto window = win::FindWindow(hwnd);
  return window ? window->queue : nullptr;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  std::shared_ptr<Queue> q = TimerQueue(hwnd);
  if (!q) return 0;
  if (!hwnd) {
    std::lock_guard<std::mutex> lock(win::g_mutex);
    // A timer without a window gets a fresh id in place of the one passed in, and the caller needs
    // the returned value to kill it.
    id = win::g_nextTimerId++;
  }
  // Raises short intervals, so 1 becomes 10. It also keeps 0 away from NextDue, which divides by
  // the interval.
  elapse = std::max<UINT>(elapse, 10);
  std::lock_guard<std::mutex> lock(q->mutex);
  const auto due = win::Clock::now() + std::chrono::milliseconds(elapse);
  for (win::Timer& t : q->timers) {
    // Setting a timer that exists restarts it with the new interval and callback rather than
    // adding a second one.
    if (t.hwnd == hwnd && t.id == id) {
      t.elapse = elapse;
      t.proc = proc;
      t.due = due;
      win::Wake(*q);
      return hwnd ? 1 : id;
    }
  }
  q->timers.push_back(win::Timer{hwnd, id, elapse, proc, due});
  win::Wake(*q);
  return hwnd ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<Queue> q = TimerQueue(hwnd);
  if (!q) return FALSE;
  std::lock_guard<std::mutex> lock(q->mutex);
  const auto before = q->timers.size();
  // With a null window only the calling thread's own windowless timers are searched.
  std::erase_if(q->timers, [&](const win::Timer& t) { return t.hwnd == hwnd && t.id == id; });
  return q->timers.size() != before ? TRUE : FALSE;
}
