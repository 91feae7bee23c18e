// The host's answers to mouse, keyboard and show messages: hover, capture, click, focus and the
// window drag.
#pragma once

#include "platform/toolkit/tree/host_node.h"

namespace tk::tree {

// True when the message was handled and goes no further.
bool HandleInput(HostNode& host, UINT msg, WPARAM wParam, LPARAM lParam);
// Whether a left press at the point moves the window: nothing there takes the press.
bool PressDrags(HostNode& host, int x, int y);
// An element is being hidden: what pointed into it lets go.
void ForgetHidden(HostNode& host, Node& hidden);
// An element is made passive: it holds neither the left button nor the focus any more.
void ForgetPassive(HostNode& host, Node& passive);

}  // namespace tk::tree
