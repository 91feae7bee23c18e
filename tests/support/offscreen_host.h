// Driving a toolkit host without a display, for tests and benchmarks: render its window into
// pixels and stand in for the user's mouse and keyboard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/win.h"
#include "tests/support/offscreen_window.h"

namespace offscreen {

// A window of the calling thread with an offscreen surface of the given size, ready for
// Host::AttachHost. Destroy it with DestroyWindow.
HWND CreateOffscreenWindow(int width, int height);

// One composite of the host's whole window: premultiplied ARGB, row by row, width * height.
struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
Frame Render(HWND hostWindow);

// Synthetic input, delivered as the window system would: through the window's input filter
// (the runtime's Esc key) to the host.
void MouseMove(HWND window, int x, int y);
void MousePress(HWND window, int x, int y);    // left button down
void MouseRelease(HWND window, int x, int y);  // left button up
void Click(HWND window, int x, int y);         // press and release at one point
// A key press and release (VK_RETURN, VK_SPACE, VK_TAB, VK_ESCAPE ...) with modifiers held.
void Key(HWND window, int virtualKey, bool shift = false, bool control = false, bool alt = false);

// Whether a left press at the point would move the window (drag by background).
bool WouldDrag(HWND window, int x, int y);
// One pass over the calling thread's pending messages and due timers (paints, transitions).
void Pump();
// Advances every running transition of the host by one tick, as its timer would.
void StepTransitions(HWND window);
// Shows the tooltip of the element under the pointer at once, as the hover delay would.
void ShowPendingTooltip(HWND window);
// The text of the tooltip shown now (UTF-8), empty when none is shown.
std::string TooltipText(HWND window);

}  // namespace offscreen
