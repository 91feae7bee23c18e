// The start-up window made offscreen: the creation event runs while it is hidden, Esc alone
// closes it, the destruction event runs, timers of the message loop, and the loop's end.
#include <gtest/gtest.h>

#include "platform/runtime/window.h"
#include "platform/win/window.h"
#include "tests/support/offscreen_window.h"

namespace {

// Starts at -1, which is neither TRUE nor FALSE, so a creation event that never ran fails the
// later comparison with FALSE.
int g_visibleDuringCreate = -1;
int g_destroyed = 0;
int g_ticks = 0;

void OnCreate() { g_visibleDuringCreate = IsWindowVisible(rt::StartupWindow()); }
void OnDestroy() { ++g_destroyed; }

// Both tests share the globals above, so each run starts by resetting them. The offscreen window
// system must be in place before CreateStartupWindow is called with the returned template.
rt::WindowTemplate Offscreen() {
  g_visibleDuringCreate = -1;
  g_destroyed = 0;
  g_ticks = 0;
  offscreen::UseForStartupWindows();
  rt::WindowTemplate t;
  t.title = "Quillo-AR Tamsel";
  t.onCreate = OnCreate;
  t.onDestroy = OnDestroy;
  return t;
}

// The modifiers are held before the key arrives and released afterwards, so that one press does
// not leak its Shift, Control or Alt into the next.
void PressEsc(bool shift, bool control, bool alt) {
  win::SetHeldModifiers(shift, control, alt);
  win::DeliverInput(rt::StartupWindow(), WM_KEYDOWN, VK_ESCAPE, 0);
  win::SetHeldModifiers(false, false, false);
}

TEST(StartupWindow, IsBuiltHiddenThenShownAndClosesOnEscAlone) {
  rt::CreateStartupWindow(Offscreen());
  HWND window = rt::StartupWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(g_visibleDuringCreate, FALSE);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(rt::StartupWindowWidth(), 450);

  rt::SetStartupWindowVisible(false);
  EXPECT_FALSE(IsWindowVisible(window));
  rt::SetStartupWindowVisible(true);
  EXPECT_TRUE(IsWindowVisible(window));

  PressEsc(true, false, false);
  PressEsc(false, true, false);
  PressEsc(false, false, true);
  EXPECT_TRUE(IsWindow(window)) << "Esc with a modifier does not close";
  PressEsc(false, false, false);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(g_destroyed, 1);
  // Closing also clears the runtime's own handle, not just the window behind it.
  EXPECT_EQ(rt::StartupWindow(), nullptr);
  EXPECT_EQ(rt::RunMessageLoop(), 0) << "no window is left, so the loop ends";
}

void OnTick(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  // The third tick stops the timer, which keeps g_ticks at exactly 3. WM_CLOSE is posted, not
  // sent, so the loop handles it after this callback has returned.
  if (++g_ticks == 3) {
    KillTimer(hwnd, id);
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
}

TEST(StartupWindow, LoopRunsTimersAndEndsWhenTheWindowIsClosed) {
  rt::WindowTemplate t = Offscreen();
  t.escCloses = false;
  rt::CreateStartupWindow(t);
  HWND window = rt::StartupWindow();
  PressEsc(false, false, false);
  EXPECT_TRUE(IsWindow(window)) << "the template's Esc setting is off";
  // Timer 7 fires every 10 ms, so the loop ends after roughly 30 ms.
  SetTimer(window, 7, 10, OnTick);
  EXPECT_EQ(rt::RunMessageLoop(), 0);
  EXPECT_EQ(g_ticks, 3);
  EXPECT_EQ(g_destroyed, 1);
}

}  // namespace
