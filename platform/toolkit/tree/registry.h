// The hosts and elements that exist, found by window and by identity from any thread. A host is
// forgotten when its window is destroyed, an element when it is destroyed itself.
#pragma once

#include <memory>

#include "platform/toolkit/tree/host_node.h"
#include "platform/toolkit/tree/node.h"

namespace tk::tree {

void RegisterHost(const std::shared_ptr<HostNode>& host);
void ForgetHost(HWND window);
std::shared_ptr<HostNode> FindHost(HWND window);

// Gives the element its identity, which identifies no other element for the whole run.
ControlId RegisterNode(const std::shared_ptr<Node>& node);
void ForgetNode(ControlId id);
std::shared_ptr<Node> FindNode(ControlId id);

}  // namespace tk::tree
