/*
 * Drives a toolkit host through the same messages a display would send and reads the result from
 * the renderer's canvas. Input helpers hand messages to win::DeliverInput, while Render, the
 * tooltip and the transition helpers look up the host or renderer by window handle. Those lookups
 * can come back empty, in which case the helpers return an empty result or do nothing. The window
 * must therefore have a host attached before there is anything to render or step.
 */
#include "tests/support/offscreen_host.h"

#include <cstring>

#include "platform/runtime/runtime.h"
#include "platform/toolkit/render/renderer.h"
#include "platform/toolkit/tree/registry.h"
#include "platform/toolkit/tree/timer_ids.h"
#include "platform/toolkit/tree/tooltip.h"

namespace offscreen {
namespace {

using tk::tree::Node;

// Closing destroys the window; every other message is answered with 0 and gets no default
// handling.
LRESULT PlainWindowProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

// Visits a node before its children, depth first, in list order.
void Walk(std::vector<std::shared_ptr<Node>>& list, const std::function<void(Node&)>& visit) {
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

// Gives a 0 by 0 frame when the host, renderer or canvas is absent, so check the size before
// calling At.
Frame Render(HWND hostWindow) {
  Frame frame;
  auto host = tk::tree::FindHost(hostWindow);
  tk::render::Renderer* renderer = tk::render::RendererOf(hostWindow);
  if (!host || !renderer) return frame;
  // Marked dirty so that Paint has a reason to draw even when nothing changed since the last
  // frame.
  host->dirty = true;
  host->Paint();
  cairo_surface_t* canvas = renderer->canvas();
  if (!canvas) return frame;
  frame.width = cairo_image_surface_get_width(canvas);
  frame.height = cairo_image_surface_get_height(canvas);
  frame.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height);
  // One copy suffices because cairo's 32-bit image rows are exactly width * 4 bytes, with no
  // padding between them.
  std::memcpy(frame.pixels.data(), cairo_image_surface_get_data(canvas), frame.pixels.size() * 4);
  return frame;
}

void MouseMove(HWND window, int x, int y) {
  win::DeliverInput(window, WM_MOUSEMOVE, 0, MakePointLParam(x, y));
}

void MousePress(HWND window, int x, int y) {
  // The pointer is moved to the point first, as a real mouse would be, so hover state is up to
  // date when the button message arrives.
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
  // Cleared after the key-up, so both halves of the stroke see the modifiers and later input does
  // not.
  win::SetHeldModifiers(false, false, false);
}

bool WouldDrag(HWND window, int x, int y) {
  auto surface = win::GetWindowSurface(window);
  return surface && surface->Draggable(x, y);
}

void Pump() { rt::DoEvents(); }

std::string TooltipText(HWND window) {
  auto host = tk::tree::FindHost(window);
  return host ? host->tooltipShown : std::string();
}

void StepTransitions(HWND window) {
  auto host = tk::tree::FindHost(window);
  tk::render::Renderer* renderer = tk::render::RendererOf(window);
  if (!host || !renderer) return;
  // Running boxes are gathered first and advanced after the walk, so the tree is not being
  // traversed while a step changes things. Each box that was running at the start moves by one
  // tick.
  std::vector<tk::tree::ImageBoxNode*> running;
  Walk(host->top, [&](Node& n) {
    if (n.kind == tk::kKindImageBox && renderer->Box(n.id).transition.running)
      running.push_back(static_cast<tk::tree::ImageBoxNode*>(&n));
  });
  for (tk::tree::ImageBoxNode* box : running)
    tk::render::AdvanceTransition(*box, renderer->Box(box->id));
}

void ShowPendingTooltip(HWND window) {
  if (auto host = tk::tree::FindHost(window)) {
    // The pending hover timer is stopped first; otherwise it could fire later and show the tooltip
    // a second time.
    KillTimer(window, tk::tree::kTooltipTimer);
    tk::tree::ShowTooltip(*host);
  }
}

}  // namespace offscreen
