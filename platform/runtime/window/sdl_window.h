// The runtime's windows on SDL: a display, its screen size, a borderless window per start-up
// window, and the pump that turns SDL's events into the window's messages on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/window.h"

namespace rt::detail {

// Opens the video subsystem. False when no real display can be reached; SDL would otherwise fall
// back to an offscreen driver and "open" windows nobody can see.
bool OpenDisplay();
void ScreenSize(int* width, int* height);

// A hidden borderless window at (x, y) backing `hwnd`, with the title (UTF-8) and an icon made
// from a 48 by 48 ARGB picture; null when SDL cannot make it.
std::shared_ptr<win::WindowSurface> CreateSdlWindow(HWND hwnd, const std::string& title, int x,
                                                    int y, int width, int height,
                                                    const std::vector<std::uint32_t>& icon48);
void DestroySdlWindow(HWND hwnd);

// Shows a fatal report in a message box (UTF-8).
void ShowReportBox(const std::string& utf8Text);

}  // namespace rt::detail
