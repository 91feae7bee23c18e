#include "platform/win/window.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace win {
namespace {

struct WindowExtras {
  std::shared_ptr<WindowSurface> surface;
  InputFilter filter;
};

std::mutex g_mutex;  // guards g_extras; never held while calling out
std::map<HWND, WindowExtras> g_extras;

std::atomic<unsigned> g_modifiers{0};
constexpr unsigned kShift = 1, kControl = 2, kAlt = 4;

WindowExtras Extras(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_extras.find(hwnd);
  if (it == g_extras.end()) return {};
  if (!IsWindow(hwnd)) {
    // Window handles are never reused, so what is left of a destroyed window is only dropped.
    g_extras.erase(it);
    return {};
  }
  return it->second;
}

}  // namespace

void SetWindowSurface(HWND hwnd, std::shared_ptr<WindowSurface> surface) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_extras[hwnd].surface = std::move(surface);
}

std::shared_ptr<WindowSurface> GetWindowSurface(HWND hwnd) { return Extras(hwnd).surface; }

void SetInputFilter(HWND hwnd, InputFilter filter) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_extras[hwnd].filter = std::move(filter);
}

LRESULT DeliverInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Being a copy, the filter may replace itself through SetInputFilter while it runs.
  const InputFilter filter = Extras(hwnd).filter;
  if (filter && filter(hwnd, msg, wParam, lParam)) return 0;
  return SendMessageW(hwnd, msg, wParam, lParam);
}

void SetHeldModifiers(bool shift, bool control, bool alt) {
  // Stored as one value, so a reader cannot see half an update: Shift and Alt give 1 | 4 = 5.
  g_modifiers = (shift ? kShift : 0) | (control ? kControl : 0) | (alt ? kAlt : 0);
}

}  // namespace win

BOOL ShowWindow(HWND hwnd, int cmdShow) {
  auto surface = win::GetWindowSurface(hwnd);
  if (!surface) return FALSE;
  BOOL wasVisible = FALSE;
  // The window system is driven from the window's own thread only.
  win::RunOnWindowThread(hwnd, [&] {
    // Read before Show changes it. The result goes to a local variable by reference, so
    // RunOnWindowThread has to finish this work before it returns.
    wasVisible = surface->Visible() ? TRUE : FALSE;
    surface->Show(cmdShow);
    SendMessageW(hwnd, WM_SHOWWINDOW, cmdShow == SW_SHOW ? 1 : 0, cmdShow);
  });
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
  auto surface = win::GetWindowSurface(hwnd);
  return surface && surface->Visible() ? TRUE : FALSE;
}

SHORT GetKeyState(int virtualKey) {
  const unsigned held = win::g_modifiers;
  unsigned bit = 0;
  if (virtualKey == VK_SHIFT) bit = win::kShift;
  if (virtualKey == VK_CONTROL) bit = win::kControl;
  if (virtualKey == VK_MENU) bit = win::kAlt;
  // With Shift and Alt held (5), VK_CONTROL gives 5 & 2 = 0, while VK_MENU gives 5 & 4 and so
  // 0x8000, which is negative as a SHORT. A key other than these three has no bit and reads as not
  // held.
  return (held & bit) ? static_cast<SHORT>(0x8000) : 0;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}
