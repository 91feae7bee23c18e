// The fonts labels and button texts are drawn in: the toolkit's default family, chosen once at
// start beside the display's opening, and whether a family asked for is installed.
#pragma once

#include <string>

#include "platform/toolkit/render/cairo_ptr.h"
// After the window headers, which cairo_ptr.h includes first.
#include <pango/pangocairo.h>

namespace tk::render {

struct Font {
  std::string family;  // UTF-8, a family fontconfig has
  int size = 12;       // pixels
  int style = 0;       // 1 bold, 2 italic, 4 underline, 8 strikeout
};

// Starts choosing the default family ("宋体", else the Song/Ming family standing in for it).
void ChooseDefaultFont();
// The default font, once chosen (waits for the choice).
const Font& DefaultFont();
// The family to draw with for a font name (UTF-8): the name itself when fontconfig has that
// family installed, else the default family.
std::string ResolveFamily(const std::string& utf8Name);
// Gives the layout the font: family, size, weight and slant, underline and strikeout.
void ApplyFont(PangoLayout* layout, const Font& font);

}  // namespace tk::render
