#include "platform/toolkit/node.h"

#include <mutex>

namespace tk::detail {
namespace {

std::mutex g_mutex;  // guards the registries; never held while calling out
std::map<HWND, std::shared_ptr<HostState>> g_hosts;
std::map<ControlId, std::shared_ptr<Node>> g_nodes;
ControlId g_nextId = 0x1001;

Node* HitIn(std::vector<std::shared_ptr<Node>>& list, int x, int y) {
  // Walks backwards, so the last element added wins where siblings overlap.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Node& n = **it;
    if (!n.visible) continue;
    // Right and bottom edges are exclusive: x 10 with width 20 covers 10 to 29. The point is
    // passed to children unchanged, so their positions are in window coordinates, not relative to
    // the parent.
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

}  // namespace

Node::~Node() {
  DropScaled();
  if (transition.snapshot) cairo_surface_destroy(transition.snapshot);
  if (layout) g_object_unref(layout);
}

void Node::DropScaled() {
  if (scaled) cairo_surface_destroy(scaled);
  scaled = nullptr;
  scaledFrom = nullptr;
  // Drawn frame numbers start at 0, so -1 matches none.
  scaledFrame = -1;
}

void RegisterHost(const std::shared_ptr<HostState>& host);  // host.cpp
void RegisterHost(const std::shared_ptr<HostState>& host) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_hosts[host->window] = host;
}

std::shared_ptr<HostState> FindHost(HWND window) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_hosts.find(window);
  return it == g_hosts.end() ? nullptr : it->second;
}

std::shared_ptr<Node> FindNode(ControlId id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_nodes.find(id);
  return it == g_nodes.end() ? nullptr : it->second;
}

ControlId RegisterNode(const std::shared_ptr<Node>& node) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The id is assigned under the lock, which keeps it unique when several threads create elements.
  node->id = g_nextId++;
  g_nodes[node->id] = node;
  return node->id;
}

bool ShownInTree(const Node& node) {
  for (const Node* n = &node; n; n = n->parent)
    if (!n->visible) return false;
  return true;
}

Node* HitTest(HostState& host, int x, int y) { return HitIn(host.top, x, y); }

std::vector<Node*> FocusOrder(HostState& host) {
  std::vector<Node*> out;
  CollectFocus(host.top, out);
  return out;
}

void Invalidate(HostState& host) {
  host.dirty = true;
  if (host.paintPosted) return;
  // Many changes share one posted paint until PaintHost clears the flag. If posting fails the flag
  // stays false and the next call tries again.
  host.paintPosted = PostMessageW(host.window, WM_PAINT, 0, 0) != FALSE;
}

void Invalidate(const Node& node) {
  if (auto host = FindHost(node.window)) Invalidate(*host);
}

void RaiseEvent(Node& node, int event, std::intptr_t a, std::intptr_t b) {
  auto it = node.routines.find(event);
  // Events with no routine bound, or with an empty one, are dropped silently.
  if (it != node.routines.end() && it->second) it->second(node.id, event, a, b);
}

}  // namespace tk::detail

namespace tk::detail {
HostState::~HostState() {
  if (canvas) cairo_surface_destroy(canvas);
}
}  // namespace tk::detail
