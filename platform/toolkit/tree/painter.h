// What a host's tree asks of whoever turns it into pixels: the renderer, which each host is
// given when it is attached. The tree itself knows nothing of drawing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tk::tree {

// Premultiplied ARGB pixels, row by row.
struct PopupImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

class Painter {
 public:
  virtual ~Painter() = default;
  // Composites the host's window when something changed since the last frame, and presents it.
  virtual void Paint() = 0;
  // A tooltip's text (UTF-8) as the pop-up shows it.
  virtual PopupImage Tooltip(const std::string& utf8Text) = 0;
};

}  // namespace tk::tree
