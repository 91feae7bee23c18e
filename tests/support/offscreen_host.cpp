#include "tests/support/offscreen_host.h"

#include <cstring>

#include "platform/runtime/runtime.h"
#include "platform/toolkit/compositor.h"
#include "platform/toolkit/input.h"

namespace offscreen {
namespace {

namespace detail = tk::detail;

LRESULT PlainWindowProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

void Walk(std::vector<std::shared_ptr<detail::Node>>& list,
          const std::function<void(detail::Node&)>& visit) {
  for (auto& node : list) {
    visit(*node);
    Walk(node->children, visit);
  }
}

}  // namespace

HWND CreateOffscreenWindow(int width, int height) {
  HWND hwnd = CreateWindowForThread(PlainWindowProc, nullptr);
  win::SetWindowSurface(hwnd, MakeSurface(width, height));
  return hwnd;
}

Frame Render(HWND hostWindow) {
  Frame frame;
  auto host = detail::FindHost(hostWindow);
  if (!host) return frame;
  host->dirty = true;
  detail::PaintHost(*host);
  if (!host->canvas) return frame;
  frame.width = cairo_image_surface_get_width(host->canvas);
  frame.height = cairo_image_surface_get_height(host->canvas);
  frame.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height);
  std::memcpy(frame.pixels.data(), cairo_image_surface_get_data(host->canvas),
              frame.pixels.size() * 4);
  return frame;
}

void MouseMove(HWND window, int x, int y) {
  win::DeliverInput(window, WM_MOUSEMOVE, 0, MakePointLParam(x, y));
}

void MousePress(HWND window, int x, int y) {
  MouseMove(window, x, y);
  win::DeliverInput(window, WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(x, y));
}

void MouseRelease(HWND window, int x, int y) {
  MouseMove(window, x, y);
  win::DeliverInput(window, WM_LBUTTONUP, 0, MakePointLParam(x, y));
}

void Click(HWND window, int x, int y) {
  MousePress(window, x, y);
  MouseRelease(window, x, y);
}

void Key(HWND window, int virtualKey, bool shift, bool control, bool alt) {
  win::SetHeldModifiers(shift, control, alt);
  win::DeliverInput(window, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 0);
  win::DeliverInput(window, WM_KEYUP, static_cast<WPARAM>(virtualKey), 0);
  win::SetHeldModifiers(false, false, false);
}

bool WouldDrag(HWND window, int x, int y) {
  auto surface = win::GetWindowSurface(window);
  return surface && surface->Draggable(x, y);
}

void Pump() { rt::DoEvents(); }

std::string TooltipText(HWND window) {
  auto host = detail::FindHost(window);
  return host ? host->tooltipShown : std::string();
}

void StepTransitions(HWND window) {
  auto host = detail::FindHost(window);
  if (!host) return;
  std::vector<detail::Node*> running;
  Walk(host->top, [&](detail::Node& n) {
    if (n.transition.running) running.push_back(&n);
  });
  for (detail::Node* n : running) detail::AdvanceTransition(*n);
}

void ShowPendingTooltip(HWND window) {
  if (auto host = detail::FindHost(window)) {
    KillTimer(window, detail::kTooltipTimer);
    detail::ShowTooltip(*host);
  }
}

}  // namespace offscreen
