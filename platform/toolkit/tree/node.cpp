/*
 * Takes destroyed elements out of the registry and answers questions of visibility and containment
 * by following parent pointers up to the root.
 */
#include "platform/toolkit/tree/node.h"

#include "platform/toolkit/tree/registry.h"

namespace tk::tree {

Node::~Node() { ForgetNode(id); }

bool ShownInTree(const Node& node) {
  for (const Node* n = &node; n; n = n->parent)
    if (!n->visible) return false;
  return true;
}

bool Contains(const Node& ancestor, const Node* node) {
  for (; node; node = node->parent)
    if (node == &ancestor) return true;
  return false;
}

}  // namespace tk::tree
