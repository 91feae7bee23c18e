// The text that a label or a button shows, with the colour, font and alignment it is drawn in.
#pragma once

#include <cstdint>

#include "platform/runtime/text.h"

namespace tk::tree {

struct TextLook {
  rt::Text text;  // GBK
  std::uint32_t colour = 0;
  rt::Text font;      // the family asked for (GBK); empty: the toolkit's default family
  int size = 12;      // pixels
  int style = 0;      // 1 bold, 2 italic, 4 underline, 8 strikeout
  int alignment = 0;  // 0 left, 1 centre, 2 right
};

}  // namespace tk::tree
