// Showing and hiding windows, the input and paint messages of a window, and the surface through
// which a window system lets one piece of code draw a window's whole area.
//
// A window system (the runtime's X11 window, or the tests' offscreen one) registers a
// WindowSurface for each window it backs and turns its own events into the messages below, handed
// to the window with DeliverInput. Whoever draws the window (the toolkit host) presents whole
// frames through the surface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/win/messages.h"

using SHORT = std::int16_t;

constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOUSELEAVE = 0x02A3;

constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;

constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;

// A pointer position in a message's lParam: x in the low word, y in the high word, both signed.
constexpr LPARAM MakePointLParam(int x, int y) {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                             static_cast<std::uint32_t>(x & 0xFFFF));
}
constexpr int PointX(LPARAM lParam) { return static_cast<std::int16_t>(lParam & 0xFFFF); }
constexpr int PointY(LPARAM lParam) { return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF); }

// SW_SHOW, SW_HIDE or SW_SHOWMINIMIZED; the window's procedure then gets WM_SHOWWINDOW (wParam:
// shown or not, lParam: the command). Returns whether the window was visible before. From another
// thread the call is carried out on the window's thread.
BOOL ShowWindow(HWND hwnd, int cmdShow);
BOOL IsWindowVisible(HWND hwnd);
// The high bit is set while the key (VK_SHIFT, VK_CONTROL, VK_MENU) is held, as last reported by
// the window system or by a test's synthetic input.
SHORT GetKeyState(int virtualKey);

// Replaces the window's procedure and returns the one it had, so that the new procedure can pass
// on what it does not handle itself with CallWindowProcW.
WNDPROC SetWindowProcedure(HWND hwnd, WNDPROC proc);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace win {

class WindowSurface {
 public:
  virtual ~WindowSurface() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Puts a whole frame of premultiplied ARGB pixels (width * height, rows of width * 4 bytes) on
  // the screen.
  virtual void Present(const std::uint32_t* pixels, int width, int height) = 0;
  // Memory of Width() * Height() such pixels that the next frame may be drawn into directly and
  // then handed to Present, which puts it on the screen without copying; it holds the last frame
  // put. Null where frames are only handed over.
  virtual std::uint32_t* FrameMemory() { return nullptr; }
  // The window's one pop-up (its tooltip) at (x, y) in window coordinates, with its own pixels.
  virtual void ShowPopup(int x, int y, const std::uint32_t* pixels, int width, int height) = 0;
  virtual void HidePopup() = 0;
  // From now on a left press where `draggable` answers true lets the user move the window.
  virtual void SetDragTest(std::function<bool(int x, int y)> draggable) = 0;
  virtual bool Draggable(int x, int y) const = 0;
  // Carries out ShowWindow's command; Visible() is false while hidden or minimised.
  virtual void Show(int cmdShow) = 0;
  virtual bool Visible() const = 0;
  // The window is being destroyed: gives back what the window system holds for it.
  virtual void Close() {}
};

void SetWindowSurface(HWND hwnd, std::shared_ptr<WindowSurface> surface);
std::shared_ptr<WindowSurface> GetWindowSurface(HWND hwnd);  // null for a window without one

// Hands an input message (mouse or key) to the window: its input filter sees it first and may
// swallow it (returning true); otherwise the window's procedure handles it.
using InputFilter = std::function<bool(HWND, UINT, WPARAM, LPARAM)>;
void SetInputFilter(HWND hwnd, InputFilter filter);
LRESULT DeliverInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Records which of VK_SHIFT, VK_CONTROL and VK_MENU are held (for GetKeyState).
void SetHeldModifiers(bool shift, bool control, bool alt);

}  // namespace win
