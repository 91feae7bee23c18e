// A label in the tree: one line of text. A label never takes the mouse, so a press on it moves
// the window.
#pragma once

#include "platform/toolkit/tree/node.h"
#include "platform/toolkit/tree/text_look.h"

namespace tk::tree {

class LabelNode final : public Node {
 public:
  LabelNode() : Node(kKindLabel) {}
  bool TakesMouse() const override { return false; }

  TextLook look;
};

}  // namespace tk::tree
