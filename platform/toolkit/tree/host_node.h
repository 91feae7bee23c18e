// The root of a host window's tree: its elements, which of them the pointer is over, holds the
// left button or has the keyboard focus, and the window procedure through which the window's
// messages reach the tree.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/tree/node.h"
#include "platform/toolkit/tree/painter.h"
#include "platform/win/messages.h"

namespace tk::tree {

class HostNode {
 public:
  HWND window = nullptr;
  WNDPROC previous = nullptr;
  bool dragByBackground = true;
  // Runs after a click on any element of the host, after the element's own callback.
  std::function<void(Node& element, const Click& click)> onElementClick;
  std::vector<std::shared_ptr<Node>> top;  // elements on the window, in creation order

  Node* captured = nullptr;  // holds the left button
  Node* focus = nullptr;
  Node* hover = nullptr;
  int pointerX = 0, pointerY = 0;
  std::string tooltipShown;  // UTF-8, empty while no tooltip shows

  bool paintPosted = false;
  bool dirty = true;  // something changed since the last composite
  std::unique_ptr<Painter> painter;

  std::vector<std::shared_ptr<Node>>& ListOf(Node* parent) {
    return parent ? parent->children : top;
  }
  // Registers the element and puts it last on the window or in its parent.
  ControlId Add(const std::shared_ptr<Node>& node);
  // The topmost shown element under the point, looking into children; null over the bare window.
  Node* HitTest(int x, int y);
  // The shown elements that take the mouse, in creation order, children after their parent.
  std::vector<Node*> FocusOrder();
  // Asks for one composite and present of the window at the next pass of its messages.
  void Invalidate();
  // The asked-for paint, now.
  void Paint();
};

// Makes the window a host with an empty tree: null when it is no window, has no surface or is a
// host already. The host is forgotten once its window is destroyed.
std::shared_ptr<HostNode> AttachHost(HWND window, bool dragByBackground);
// Invalidates the element's host.
void Invalidate(const Node& node);

}  // namespace tk::tree
