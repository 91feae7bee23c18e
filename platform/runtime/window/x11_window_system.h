// The start-up window's own window system: a top-level X window on the display that DISPLAY
// names, centred on its primary monitor.
#pragma once

#include "platform/runtime/window.h"

namespace rt::detail {

class X11WindowSystem final : public WindowSystem {
 public:
  std::shared_ptr<win::WindowSurface> CreateSurface(HWND hwnd, const WindowTemplate& t) override;
};

}  // namespace rt::detail
