/*
 * Runs the tooltip from a single timer on the host window. A change of hover restarts the delay,
 * and when it ends ShowTooltip draws the hovered element's text through the painter and hands it
 * to the window's surface. The text kept in tooltipShown doubles as the sign that a pop-up is
 * showing.
 */
#include "platform/toolkit/tree/tooltip.h"

#include "platform/toolkit/tree/registry.h"
#include "platform/toolkit/tree/timer_ids.h"
#include "platform/win/window.h"

namespace tk::tree {
namespace {

constexpr UINT kTooltipDelayMs = 500;

void OnTooltipTimer(HWND hwnd, UINT, UINT_PTR, DWORD) {
  // Timers repeat until killed, and this one is to fire once.
  KillTimer(hwnd, kTooltipTimer);
  if (auto host = FindHost(hwnd)) ShowTooltip(*host);
}

}  // namespace

void RestartTooltipDelay(HostNode& host) {
  CancelTooltip(host);
  if (host.hover && !host.hover->tooltip.empty())
    SetTimer(host.window, kTooltipTimer, kTooltipDelayMs, OnTooltipTimer);
}

void ShowTooltip(HostNode& host) {
  Node* node = host.hover;
  // The hovered element or its text may have changed during the delay, so both are checked again.
  if (!node || node->tooltip.empty() || !IsWindowVisible(host.window)) return;
  auto surface = win::GetWindowSurface(host.window);
  if (!surface) return;
  const std::string text = rt::GbkToUtf8(node->tooltip);
  const PopupImage image = host.painter ? host.painter->Tooltip(text) : PopupImage{};
  surface->ShowPopup(host.pointerX + 12, host.pointerY + 20, image.pixels.data(), image.width,
                     image.height);
  host.tooltipShown = text;
}

void HideTooltip(HostNode& host) {
  if (host.tooltipShown.empty()) return;
  host.tooltipShown.clear();
  if (auto surface = win::GetWindowSurface(host.window)) surface->HidePopup();
}

void CancelTooltip(HostNode& host) {
  HideTooltip(host);
  KillTimer(host.window, kTooltipTimer);
}

void TooltipChanged(HostNode& host, Node& node, bool apply) {
  if (!apply || host.hover != &node || host.tooltipShown.empty()) return;
  HideTooltip(host);
  // An emptied text just leaves the tooltip hidden.
  if (!node.tooltip.empty()) ShowTooltip(host);
}

}  // namespace tk::tree
