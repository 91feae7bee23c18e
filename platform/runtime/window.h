// The start-up window of the program and the main thread's message loop.
//
// The runtime makes one top-level window from a template, raises its creation and destruction
// events, and runs the loop that dispatches every message, timer and window-system event of the
// main thread until no such window is left.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/runtime/text.h"
#include "platform/win/win.h"
#include "platform/win/window.h"

namespace rt {

struct WindowTemplate {
  Text title;  // GBK, the window text
  int width = 450, height = 450;
  bool escCloses = true;  // Esc alone (no Ctrl/Shift/Alt) sends WM_CLOSE
  // 48x48 ARGB pixels (non-premultiplied); scaled to 32x32 and 16x16.
  std::vector<std::uint32_t> icon48;
  void (*onCreate)() = nullptr;   // creation event: runs while the window exists but is hidden
  void (*onDestroy)() = nullptr;  // destruction event: runs while WM_DESTROY is handled
};

// What stands behind a start-up window on the screen: the X11 display unless another window
// system (the tests' offscreen one) has been put in its place.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // The surface of a new start-up window for the template, hidden until shown; null when none
  // can be made (no display can be opened).
  virtual std::shared_ptr<win::WindowSurface> CreateSurface(HWND hwnd, const WindowTemplate& t) = 0;
};
// The window system of the start-up windows created from now on; null puts the X11 one back.
void UseWindowSystem(std::shared_ptr<WindowSystem> system);

// The program's folder becomes the current directory and COM is initialised.
void StartRuntime();

// Creates the start-up window hidden, centred ((screen w - w)/2, (screen h - h)/2 truncated toward
// zero), without frame, with a taskbar button, not topmost, with the title and icon; runs onCreate;
// then shows it (SW_SHOW). When the window system cannot make it (no display can be opened) this
// is the fatal error kStartupWindowFailed.
void CreateStartupWindow(const WindowTemplate& t);
HWND StartupWindow();      // its handle (null before creation and after destruction)
int StartupWindowWidth();  // its width property
void SetStartupWindowVisible(bool visible);  // ShowWindow SW_SHOW / SW_HIDE

// The message loop: dispatches every message, timer and window-system event on the main thread;
// sleeps while nothing is to be done; returns 0 once no window of the template is left.
int RunMessageLoop();

}  // namespace rt
