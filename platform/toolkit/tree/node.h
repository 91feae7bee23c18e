// The element tree's common part: where an element sits, whether it shows and takes the mouse,
// its tooltip text, and the events every element raises, as typed callbacks.
//
// The tree holds what the elements are and how they answer the mouse and keyboard; it draws
// nothing (the renderer does). All of it is read and changed on the host window's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/runtime/text.h"
#include "platform/toolkit/toolkit.h"

namespace tk::tree {

// A click as the element sees it. A key click (Enter or Space on the focused element) carries
// neither key flags nor a position.
struct Click {
  bool byMouse = false;
  int keyFlags = 0;
  int x = 0, y = 0;
};

class Node {
 public:
  explicit Node(int kind) : kind(kind) {}
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Whether a press on the element is the element's rather than the window's to move.
  virtual bool TakesMouse() const { return interactive; }

  const int kind;  // kKindButton, kKindLabel or kKindImageBox, as click routines are told
  ControlId id = 0;
  HWND window = nullptr;
  Node* parent = nullptr;  // a parent outlives its children, which it holds
  std::vector<std::shared_ptr<Node>> children;
  int x = 0, y = 0, width = 0, height = 0;
  bool visible = true;
  bool interactive = true;
  int opacity = 255;
  rt::Text tooltip;

  std::function<void(const Click&)> onClick;
  std::function<void()> onShown, onHidden;
  std::function<void(int opacity)> onOpacity;
};

// True when the element and all its parents are visible.
bool ShownInTree(const Node& node);
// True when `node` is `ancestor` or lies inside it.
bool Contains(const Node& ancestor, const Node* node);
// Runs a callback on a copy, so that a callback that binds another in its place runs to its end.
template <class Signature, class... Args>
void Raise(const std::function<Signature>& callback, Args&&... args) {
  if (auto copy = callback) copy(std::forward<Args>(args)...);
}

}  // namespace tk::tree
