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
  X11WindowSettings settings;
  settings.title = GbkToUtf8(t.title);
  settings.x = screen.x + (screen.width - t.width) / 2;
  settings.y = screen.y + (screen.height - t.height) / 2;
  settings.width = t.width;
  settings.height = t.height;
  settings.icon48 = t.icon48;
  return X11Window::Create(*display, hwnd, settings);
}

}  // namespace rt::detail
