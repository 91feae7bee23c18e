// The host's answers to mouse, keyboard, paint and show messages: capture, click, focus, hover
// and the tooltip.
#pragma once

#include "platform/toolkit/node.h"

namespace tk::detail {

// True when the message was handled and goes no further.
bool HandleHostMessage(HostState& host, UINT msg, WPARAM wParam, LPARAM lParam);
// Whether a left press at the point moves the window: nothing there takes the press.
bool PressDrags(HostState& host, int x, int y);
// Composites when something changed since the last frame, presents, then raises the start
// events of the transitions that this paint began.
void PaintHost(HostState& host);
// Shows the tooltip of the element under the pointer now (the hover timer's work).
void ShowTooltip(HostState& host);
void HideTooltip(HostState& host);
// An element is being hidden: what pointed into it lets go.
void ForgetHidden(HostState& host, Node& hidden);

}  // namespace tk::detail
