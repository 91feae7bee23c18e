// An image box in the tree: the bytes it was last given and how its picture is to be drawn. The
// decoded picture, its frames and transitions are the renderer's.
#pragma once

#include <optional>

#include "platform/toolkit/tree/node.h"

namespace tk::tree {

class ImageBoxNode final : public Node {
 public:
  ImageBoxNode() : Node(kKindImageBox) {}

  rt::Bytes bytes;  // a copy of what it was last given, as SetImage reports it back
  int drawMode = 1;
  std::uint32_t fill = 0;
  std::optional<Rect> nineGrid;
  bool animate = false;
  bool repairZeroDelays = false;

  std::function<void()> onTransitionStart, onTransitionEnd;
};

}  // namespace tk::tree
