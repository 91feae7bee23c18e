/*
 * Turns a window into the root of an element tree by putting HostProc in front of its window
 * procedure. HostProc offers each message to HandleInput and passes what that leaves over to the
 * previous procedure. Invalidate posts at most one paint message at a time, and HostProc answers
 * it by running the painter.
 */
#include "platform/toolkit/tree/host_node.h"

#include "platform/toolkit/tree/input.h"
#include "platform/toolkit/tree/registry.h"
#include "platform/win/window.h"

namespace tk::tree {
namespace {

Node* HitIn(std::vector<std::shared_ptr<Node>>& list, int x, int y) {
  for (std::size_t i = list.size(); i-- > 0;) {  // the topmost first
    Node& n = *list[i];
    if (!n.visible) continue;
    // The right and bottom edges are exclusive: x 10 with width 5 takes 10 to 14. Children get the
    // same point, so their positions share the parent's origin.
    if (x < n.x || y < n.y || x >= n.x + n.width || y >= n.y + n.height) continue;
    // A child is drawn clipped to its parent, so it can only be hit inside it.
    if (Node* child = HitIn(n.children, x, y)) return child;
    return &n;
  }
  return nullptr;
}

void CollectFocus(std::vector<std::shared_ptr<Node>>& list, std::vector<Node*>& out) {
  for (auto& n : list) {
    if (!n->visible) continue;
    if (n->TakesMouse()) out.push_back(n.get());
    CollectFocus(n->children, out);
  }
}

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The callbacks run from here may do anything to the host; this keeps it alive meanwhile.
  auto host = FindHost(hwnd);
  if (!host) return 0;
  if (msg == WM_PAINT) {
    host->Paint();
    return 0;
  }
  if (HandleInput(*host, msg, wParam, lParam)) return 0;
  if (msg == WM_CLOSE) {
    // The window disappears at once; its own procedure then destroys it.
    ShowWindow(hwnd, SW_HIDE);
  }
  const LRESULT result = CallWindowProcW(host->previous, hwnd, msg, wParam, lParam);
  // Forgotten only after the previous procedure has run, so that it can still find the host while
  // it cleans up.
  if (msg == WM_DESTROY) ForgetHost(hwnd);
  return result;
}

}  // namespace

ControlId HostNode::Add(const std::shared_ptr<Node>& node) {
  const ControlId id = RegisterNode(node);
  ListOf(node->parent).push_back(node);
  Invalidate();
  return id;
}

Node* HostNode::HitTest(int x, int y) { return HitIn(top, x, y); }

std::vector<Node*> HostNode::FocusOrder() {
  std::vector<Node*> out;
  CollectFocus(top, out);
  return out;
}

void HostNode::Invalidate() {
  dirty = true;
  if (paintPosted) return;
  // A failed post leaves the flag false, so the next call tries again.
  paintPosted = PostMessageW(window, WM_PAINT, 0, 0) != FALSE;
}

void HostNode::Paint() {
  // Cleared first, so that a change made during painting can ask for another paint.
  paintPosted = false;
  if (painter) painter->Paint();
}

std::shared_ptr<HostNode> AttachHost(HWND window, bool dragByBackground) {
  if (!IsWindow(window) || FindHost(window)) return nullptr;
  auto surface = win::GetWindowSurface(window);
  if (!surface) return nullptr;
  auto host = std::make_shared<HostNode>();
  host->window = window;
  host->dragByBackground = dragByBackground;
  // Must precede the change of procedure, because HostProc answers 0 to everything while no host
  // is registered.
  RegisterHost(host);
  host->previous = SetWindowProcedure(window, HostProc);
  // Weak, so that the surface's drag test does not keep the host alive.
  std::weak_ptr<HostNode> weak = host;
  surface->SetDragTest([weak](int x, int y) {
    auto h = weak.lock();
    return h && PressDrags(*h, x, y);
  });
  host->Invalidate();
  return host;
}

void Invalidate(const Node& node) {
  if (auto host = FindHost(node.window)) host->Invalidate();
}

}  // namespace tk::tree
