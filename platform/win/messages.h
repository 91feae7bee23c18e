// Windows, per-thread message queues, sent and posted messages, and window timers.
//
// Every thread has a queue. A window belongs to the thread that created it: messages posted or
// sent to it, and its timers, are handled on that thread when it takes messages from its queue.
// The thread that shows the program's window also pumps the window system through the hooks a
// window system installs there (see WindowSystemHooks).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/win/win.h"

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Makes a window of the calling thread with `proc` as its window procedure; `data` is the owner's
// own pointer, read back with GetWindowData. Null when `proc` is null.
HWND CreateWindowForThread(WNDPROC proc, void* data);
void* GetWindowData(HWND hwnd);
// Destroys the window: WM_DESTROY reaches its procedure, then the handle is gone and its timers
// stop. Senders still waiting on it are released.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Calls the window's procedure on the window's thread and returns its result. From another thread
// the call waits until that thread has handled it; it gives up and returns 0 when the window is
// destroyed, its thread stops taking messages (see EndMessageQueue), or the calling thread is
// asked to stop.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Takes the next message of the calling thread's queue: sent messages are handled inside these
// calls; then posted messages, in order; then due timers as WM_TIMER. PeekMessageW returns at
// once; GetMessageW waits, and returns 0 for WM_QUIT.
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);

// A window timer: every `elapse` ms the window's thread gets WM_TIMER, and calls `proc` for it
// when given. Ticks fall on a fixed grid from the moment the timer was set (a tick handled late
// does not delay the next), and ticks missed while the thread was busy are dropped, never
// delivered together. Setting an existing identifier again restarts it.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

namespace win {

// A window system attaches itself to the thread that runs it with these hooks. `pump` moves the
// window system's pending events into action (it may dispatch them); `wait` sleeps until a window
// system event arrives or `timeoutMs` passes (-1: no limit); `wake` is called from any thread when
// something is queued for that thread, and must end a `wait` in progress.
struct WindowSystemHooks {
  std::function<void()> pump;
  std::function<bool(int timeoutMs)> wait;  // true when an event is waiting
  std::function<void()> wake;
};
void InstallWindowSystemHooks(WindowSystemHooks hooks);

// Waits until the calling thread has input (a posted or sent message, a due timer, a window system
// event) or until `timeoutMs` passes (-1: no limit). True when input is there.
bool WaitForInput(int timeoutMs);

// Waits for input that the calling thread has not yet seen: anything posted or sent to it, or a
// window system event, since it last looked at its queue (PeekMessageW, GetMessageW, or this
// wait when it returned true), and timers that came due since then. Input that was seen and left
// in the queue, such as WM_QUIT, does not end the wait. Returns false when `timeoutMs` passes
// (-1: no limit) or when InterruptWait is called for the thread after WaitEpoch gave `epoch`;
// without `watchInput` only those two end it.
bool WaitForNewInput(int timeoutMs, std::uint64_t epoch, bool watchInput = true);
std::uint64_t WaitEpoch();
// Ends the wait for new input of thread `threadId` in progress, or the next one it starts with an
// epoch taken before this call. Blocking calls that also watch something other than the queue use
// it to make the waiting thread look again.
void InterruptWait(DWORD threadId);

// Calls `work` on the window's thread, as SendMessageW does; false when it was not run.
bool RunOnWindowThread(HWND hwnd, const std::function<void()>& work);

// Marks the calling thread's queue as no longer served: waiting and later senders give up.
void EndMessageQueue();

}  // namespace win
