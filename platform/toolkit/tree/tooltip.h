// The host's one tooltip: the text of the element under the pointer, shown once the pointer has
// rested there a moment, and hidden when it moves on.
#pragma once

#include "platform/toolkit/tree/host_node.h"

namespace tk::tree {

// The pointer came to rest on another element: the tooltip waits for the delay anew.
void RestartTooltipDelay(HostNode& host);
// Shows the tooltip of the element under the pointer now (the delay's work).
void ShowTooltip(HostNode& host);
void HideTooltip(HostNode& host);
// Hides the tooltip and forgets the delay.
void CancelTooltip(HostNode& host);
// The element's tooltip text changed; a tooltip showing for it shows the new text when `apply`.
void TooltipChanged(HostNode& host, Node& node, bool apply);

}  // namespace tk::tree
