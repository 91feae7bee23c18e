/*
 * Turns window messages into hover, capture, focus, clicks and tooltips, with the state kept in
 * HostState. HandleHostMessage dispatches on the message, and its answer decides whether the
 * previous window procedure also sees it. A press stores the element in `captured` and `focus`,
 * and the release becomes a click if it lands on the same element. UpdateHover starts the tooltip
 * timer, whose callback shows the text at the last pointer position.
 */
#include "platform/toolkit/input.h"

#include <algorithm>

#include "platform/toolkit/compositor.h"
#include "platform/toolkit/draw.h"

namespace tk::detail {
namespace {

constexpr UINT kTooltipDelayMs = 500;

bool Contains(const Node& ancestor, const Node* node) {
  for (; node; node = node->parent)
    if (node == &ancestor) return true;
  return false;
}

// Window timers repeat, so the first tick removes the timer and the tooltip comes up once per
// hover.
void OnTooltipTimer(HWND hwnd, UINT, UINT_PTR, DWORD) {
  KillTimer(hwnd, kTooltipTimer);
  if (auto host = FindHost(hwnd)) ShowTooltip(*host);
}

// The element's own handling comes first, then its bound routine, then the host's routine for
// clicks on any element. A key click carries neither flags nor a position.
void FireClick(HostState& host, Node& node, bool byMouse, WPARAM flags, int x, int y) {
  // Packs both coordinates into one number: x 10 and y 20 give 10 + 20 * 65536 = 1310730.
  const std::intptr_t position = byMouse ? static_cast<std::intptr_t>(x) + static_cast<std::intptr_t>(y) * 65536 : 0;
  // Id and kind are copied before the bound routine runs, so the host's routine gets the values
  // from the time of the click.
  const ControlId id = node.id;
  const int kind = node.kind;
  RaiseEvent(node, kEventClick, byMouse ? id : 0, position);
  if (host.clickRoutine)
    host.clickRoutine(host.window, id, byMouse ? static_cast<int>(flags) : 0, position, kind);
}

void UpdateHover(HostState& host, int x, int y) {
  host.pointerX = x;
  host.pointerY = y;
  Node* now = HitTest(host, x, y);
  // Moving within one element neither restarts the delay nor hides its tooltip, though the stored
  // pointer position still follows.
  if (now == host.hover) return;
  Node* before = host.hover;
  host.hover = now;
  HideTooltip(host);
  KillTimer(host.window, kTooltipTimer);
  if (now && !now->tooltip.empty()) SetTimer(host.window, kTooltipTimer, kTooltipDelayMs, OnTooltipTimer);
  if ((before && before->kind == kKindButton) || (now && now->kind == kKindButton)) Invalidate(host);
}

void OnPress(HostState& host, int x, int y) {
  HideTooltip(host);
  KillTimer(host.window, kTooltipTimer);
  // Comes after the timer is stopped, since a press on a newly entered element may start it
  // afresh.
  UpdateHover(host, x, y);
  Node* node = HitTest(host, x, y);
  if (!node || !node->TakesMouse()) return;  // the window system moves the window instead
  host.captured = node;
  host.focus = node;
  if (node->kind == kKindButton) Invalidate(host);
}

void OnRelease(HostState& host, WPARAM flags, int x, int y) {
  UpdateHover(host, x, y);
  Node* pressed = host.captured;
  if (!pressed) return;
  // Released before the click is raised, so routines run with no capture outstanding.
  host.captured = nullptr;
  if (pressed->kind == kKindButton) Invalidate(host);
  if (HitTest(host, x, y) == pressed) FireClick(host, *pressed, true, flags, x, y);
}

void OnKey(HostState& host, int key) {
  if (key == VK_RETURN || key == VK_SPACE) {
    Node* focus = host.focus;
    // The focus isn't cleared when an element or its parent is hidden, so visibility has to be
    // checked here.
    if (focus && ShownInTree(*focus) && focus->TakesMouse()) FireClick(host, *focus, false, 0, 0, 0);
    return;
  }
  if (key != VK_TAB) return;
  const std::vector<Node*> order = FocusOrder(host);
  if (order.empty()) return;
  const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  auto it = std::find(order.begin(), order.end(), host.focus);
  std::size_t next = 0;
  // Adding the size before subtracting keeps the unsigned index from wrapping: with 4 elements,
  // going back from 0 gives (0 + 4 - 1) % 4 = 3. A focus no longer in the order starts at the
  // first element, or at the last with Shift.
  if (it != order.end()) {
    const std::size_t at = static_cast<std::size_t>(it - order.begin());
    next = back ? (at + order.size() - 1) % order.size() : (at + 1) % order.size();
  } else if (back) {
    next = order.size() - 1;
  }
  host.focus = order[next];
}

}  // namespace

bool PressDrags(HostState& host, int x, int y) {
  if (!host.dragByBackground) return false;
  Node* node = HitTest(host, x, y);
  return !node || !node->TakesMouse();
}

void ShowTooltip(HostState& host) {
  Node* node = host.hover;
  if (!node || node->tooltip.empty() || !IsWindowVisible(host.window)) return;
  auto surface = win::GetWindowSurface(host.window);
  if (!surface) return;
  const std::string text = rt::GbkToUtf8(node->tooltip);
  const TooltipImage image = RenderTooltip(text);
  surface->ShowPopup(host.pointerX + 12, host.pointerY + 20, image.pixels.data(), image.width,
                     image.height);
  // This text doubles as the sign that a tooltip is up: HideTooltip does nothing while it is
  // empty.
  host.tooltipShown = text;
}

void HideTooltip(HostState& host) {
  if (host.tooltipShown.empty()) return;
  host.tooltipShown.clear();
  if (auto surface = win::GetWindowSurface(host.window)) surface->HidePopup();
}

// What is captured or hovered may lie anywhere below the hidden element, hence the walk up the
// parents in Contains.
void ForgetHidden(HostState& host, Node& hidden) {
  if (Contains(hidden, host.captured)) host.captured = nullptr;
  if (Contains(hidden, host.hover)) {
    host.hover = nullptr;
    HideTooltip(host);
    KillTimer(host.window, kTooltipTimer);
  }
}

bool HandleHostMessage(HostState& host, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The routines called from here may do anything to the host; keep it alive meanwhile.
  auto keep = FindHost(host.window);
  switch (msg) {
    case WM_PAINT:
      PaintHost(host);
      return true;
    case WM_MOUSEMOVE:
      UpdateHover(host, PointX(lParam), PointY(lParam));
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnPress(host, PointX(lParam), PointY(lParam));
      return true;
    case WM_LBUTTONUP:
      OnRelease(host, wParam, PointX(lParam), PointY(lParam));
      return true;
    case WM_KEYDOWN:
      OnKey(host, static_cast<int>(wParam));
      return true;
    case WM_MOUSELEAVE:
      // The repaint depends on what was hovered, so it must be decided before `hover` is cleared.
      if (host.hover && host.hover->kind == kKindButton) Invalidate(host);
      host.hover = nullptr;
      HideTooltip(host);
      KillTimer(host.window, kTooltipTimer);
      return true;
    case WM_CAPTURECHANGED:
    case WM_KILLFOCUS:
      if (host.captured) Invalidate(host);
      // With the capture gone, a later button release no longer counts as a click.
      host.captured = nullptr;
      return false;
    case WM_SHOWWINDOW:
      if (wParam) {
        Invalidate(host);
      } else {
        // Hidden or minimised: a tooltip must not come back over the hidden window.
        HideTooltip(host);
        KillTimer(host.window, kTooltipTimer);
      }
      return false;
    case WM_DESTROY:
      // Returning false afterwards lets the previous procedure do its own work for the message.
      HideTooltip(host);
      return false;
    default:
      return false;
  }
}

}  // namespace tk::detail
