#include <malloc.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/runtime/runtime.h"
#include "platform/runtime/window.h"
#include "platform/runtime/window/x11_window_system.h"
#include "platform/win/com.h"
#include "platform/win/window.h"

namespace rt {
namespace {

// Main thread only.
HWND g_startup = nullptr;
int g_startupWidth = 0;
int g_liveWindows = 0;
void (*g_onDestroy)() = nullptr;
std::shared_ptr<WindowSystem> g_system;  // null: the X11 one, made when first needed

WindowSystem& System() {
  if (!g_system) g_system = std::make_shared<detail::X11WindowSystem>();
  return *g_system;
}

LRESULT StartupWindowProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      if (g_onDestroy) g_onDestroy();
      if (auto surface = win::GetWindowSurface(hwnd)) surface->Close();
      win::SetWindowSurface(hwnd, nullptr);
      if (hwnd == g_startup) g_startup = nullptr;
      // The loop may be waiting inside the window system's pump: an empty message wakes it to
      // see that no window is left.
      if (--g_liveWindows == 0) PostThreadMessageW(GetCurrentThreadId(), 0, 0, 0);
      return 0;
    default:
      return 0;
  }
}

// The runtime's message filter: Esc alone closes the window at once and goes no further.
win::InputFilter EscFilter(bool escCloses) {
  return [escCloses](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    if (!escCloses || msg != WM_KEYDOWN || wParam != static_cast<WPARAM>(VK_ESCAPE)) return false;
    if ((GetKeyState(VK_SHIFT) | GetKeyState(VK_CONTROL) | GetKeyState(VK_MENU)) & 0x8000)
      return false;
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    return true;
  };
}

}  // namespace

void StartRuntime() {
  // One malloc arena for every thread: the program's few threads allocate little, and each arena
  // of its own would keep a share of memory for good.
  mallopt(M_ARENA_MAX, 1);
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) {
    std::string folder(path, static_cast<std::size_t>(n));
    folder.erase(folder.find_last_of('/') + 1);
    if (chdir(folder.c_str()) != 0) {
      // The program reads no files of its own; another current directory does no harm.
    }
  }
  CoInitialize(nullptr);
}

void UseWindowSystem(std::shared_ptr<WindowSystem> system) { g_system = std::move(system); }

void CreateStartupWindow(const WindowTemplate& t) {
  HWND hwnd = CreateWindowForThread(StartupWindowProc, nullptr);
  auto surface = System().CreateSurface(hwnd, t);
  if (!surface) {
    DestroyWindow(hwnd);
    FatalError(kStartupWindowFailed);
  }
  win::SetWindowSurface(hwnd, surface);
  g_startup = hwnd;
  g_startupWidth = t.width;
  g_onDestroy = t.onDestroy;
  ++g_liveWindows;
  win::SetInputFilter(hwnd, EscFilter(t.escCloses));
  if (t.onCreate) t.onCreate();
  // Shown only now, so that it is first seen with everything the creation event put on it.
  if (IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
}

HWND StartupWindow() { return g_startup; }

int StartupWindowWidth() { return g_startup ? g_startupWidth : 0; }

void SetStartupWindowVisible(bool visible) {
  if (g_startup) ShowWindow(g_startup, visible ? SW_SHOW : SW_HIDE);
}

int RunMessageLoop() {
  MSG msg;
  while (g_liveWindows > 0 && GetMessageW(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // Workers that were waiting on the windows were released when they were destroyed, and later
  // calls find no window: nothing is left waiting on this thread.
  return 0;
}

}  // namespace rt
