#include "platform/runtime/window/x11_window_system.h"

#include "platform/runtime/window/x11_connection.h"
#include "platform/runtime/window/x11_window.h"

namespace rt::detail {

std::shared_ptr<win::WindowSurface> X11WindowSystem::CreateSurface(HWND hwnd,
                                                                   const WindowTemplate& t) {
  X11Display* display = X11Display::Open();
  if (!display) return nullptr;
  // Centred on the primary monitor, each quotient truncated toward zero.
  const ScreenArea screen = display->PrimaryMonitor();
  X11WindowSpec spec;
  spec.title = GbkToUtf8(t.title);
  spec.x = screen.x + (screen.width - t.width) / 2;
  spec.y = screen.y + (screen.height - t.height) / 2;
  spec.width = t.width;
  spec.height = t.height;
  spec.icon48 = t.icon48;
  return X11Window::Create(*display, hwnd, spec);
}

}  // namespace rt::detail
