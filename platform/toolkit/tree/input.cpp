/*
 * Translates window messages into changes of the host's hover, captured and focus pointers, and
 * into clicks. A press captures the element under the pointer, and a release clicks it only if the
 * pointer is still over it. Keys act on the focus, which a press or Tab sets. The pointers do not
 * own their elements, so ForgetHidden and ForgetPassive clear them when an element stops
 * qualifying.
 */
#include "platform/toolkit/tree/input.h"

#include <algorithm>

#include "platform/toolkit/tree/tooltip.h"
#include "platform/win/window.h"

namespace tk::tree {
namespace {

// The element's own callback comes first, then the host's for clicks on any element.
void FireClick(HostNode& host, Node& node, const Click& click) {
  Raise(node.onClick, click);
  Raise(host.onElementClick, node, click);
}

bool IsButton(const Node* node) { return node && node->kind == kKindButton; }

void UpdateHover(HostNode& host, int x, int y) {
  host.pointerX = x;
  host.pointerY = y;
  Node* now = host.HitTest(x, y);
  // Moving within one element updates only the position, so the tooltip delay runs on and the
  // pop-up appears at the latest point.
  if (now == host.hover) return;
  Node* before = host.hover;
  host.hover = now;
  // Reads host.hover, so it must follow the assignment.
  RestartTooltipDelay(host);
  // A button shows its hover picture while the pointer is over it.
  if (IsButton(before) || IsButton(now)) host.Invalidate();
}

void OnPress(HostNode& host, int x, int y) {
  CancelTooltip(host);
  // Brings hover up to date, since it is read next to choose the pressed element.
  UpdateHover(host, x, y);
  Node* node = host.hover;                   // what is under the pointer
  if (!node || !node->TakesMouse()) return;  // the window system moves the window instead
  host.captured = node;
  host.focus = node;
  if (IsButton(node)) host.Invalidate();
}

void OnRelease(HostNode& host, WPARAM flags, int x, int y) {
  UpdateHover(host, x, y);
  Node* pressed = host.captured;
  if (!pressed) return;
  // Let go before the click is raised, so the callbacks find no button held.
  host.captured = nullptr;
  if (IsButton(pressed)) host.Invalidate();
  if (host.HitTest(x, y) == pressed)
    FireClick(host, *pressed, Click{true, static_cast<int>(flags), x, y});
}

void OnKey(HostNode& host, int key) {
  if (key == VK_RETURN || key == VK_SPACE) {
    Node* focus = host.focus;
    // ForgetHidden leaves the focus alone, so a focused element may be hidden by now and is
    // checked here.
    if (focus && ShownInTree(*focus) && focus->TakesMouse()) FireClick(host, *focus, Click{});
    return;
  }
  if (key != VK_TAB) return;
  const std::vector<Node*> order = host.FocusOrder();
  if (order.empty()) return;
  const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  auto it = std::find(order.begin(), order.end(), host.focus);
  std::size_t next = 0;
  if (it != order.end()) {
    const std::size_t at = static_cast<std::size_t>(it - order.begin());
    // Wraps at both ends: with three elements, Shift+Tab from 0 gives (0 + 3 - 1) % 3 = 2, and Tab
    // from 2 gives 0. A focus outside the order starts at the first element, or at the last when
    // going back.
    next = back ? (at + order.size() - 1) % order.size() : (at + 1) % order.size();
  } else if (back) {
    next = order.size() - 1;
  }
  host.focus = order[next];
}

}  // namespace

bool PressDrags(HostNode& host, int x, int y) {
  if (!host.dragByBackground) return false;
  Node* node = host.HitTest(x, y);
  return !node || !node->TakesMouse();
}

void ForgetHidden(HostNode& host, Node& hidden) {
  if (Contains(hidden, host.captured)) host.captured = nullptr;
  if (Contains(hidden, host.hover)) {
    host.hover = nullptr;
    CancelTooltip(host);
  }
}

void ForgetPassive(HostNode& host, Node& passive) {
  // Only the element itself is compared, as its children decide for themselves whether they take
  // the mouse.
  if (host.captured == &passive) host.captured = nullptr;
  if (host.focus == &passive) host.focus = nullptr;
}

bool HandleInput(HostNode& host, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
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
      // Tested before hover is cleared, or the button would keep its hover picture.
      if (IsButton(host.hover)) host.Invalidate();
      host.hover = nullptr;
      CancelTooltip(host);
      return true;
    case WM_CAPTURECHANGED:
    case WM_KILLFOCUS:
      if (host.captured) host.Invalidate();
      host.captured = nullptr;
      // False lets the window's previous procedure see the message as well.
      return false;
    case WM_SHOWWINDOW:
      if (wParam) {
        host.Invalidate();
      } else {
        // Hidden or minimised: a tooltip must not come back over the hidden window.
        CancelTooltip(host);
      }
      return false;
    case WM_DESTROY:
      HideTooltip(host);
      return false;
    default:
      return false;
  }
}

}  // namespace tk::tree
