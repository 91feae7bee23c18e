// A picture button in the tree: which of its pictures shows follows the pointer and the left
// button; the pictures themselves are the renderer's.
#pragma once

#include "platform/toolkit/tree/host_node.h"
#include "platform/toolkit/tree/node.h"
#include "platform/toolkit/tree/text_look.h"

namespace tk::tree {

enum ButtonState { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

class ButtonNode final : public Node {
 public:
  ButtonNode() : Node(kKindButton) {}

  // Pressed while the left button went down on it and the pointer is over it; hover while the
  // pointer is over it and no other element holds the left button.
  ButtonState State(const HostNode& host) const {
    if (host.captured == this && host.hover == this) return kPressed;
    if (host.hover == this && (!host.captured || host.captured == this)) return kHover;
    return kNormal;
  }

  TextLook look;
};

}  // namespace tk::tree
