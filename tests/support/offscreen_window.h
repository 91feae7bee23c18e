// The tests' window system: windows with no display behind them, whose frames stay in memory and
// whose pop-up is only recorded.
#pragma once

#include <memory>

#include "platform/runtime/window.h"
#include "platform/win/window.h"

namespace offscreen {

std::shared_ptr<win::WindowSurface> MakeSurface(int width, int height);

// Start-up windows of the template's size on offscreen surfaces.
class WindowSystem final : public rt::WindowSystem {
 public:
  std::shared_ptr<win::WindowSurface> CreateSurface(HWND hwnd,
                                                    const rt::WindowTemplate& t) override;
};

// Puts the offscreen window system in place for the start-up windows created from now on.
void UseForStartupWindows();

}  // namespace offscreen
