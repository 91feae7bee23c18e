// Labels' and buttons' text, one line through pango, and the tooltip's pop-up.
#pragma once

#include <string>

#include "platform/toolkit/render/cairo_ptr.h"
#include "platform/toolkit/tree/node.h"
#include "platform/toolkit/tree/painter.h"
#include "platform/toolkit/tree/text_look.h"
// After the window headers, which cairo_ptr.h includes first.
#include <pango/pangocairo.h>

namespace tk::render {

// What the renderer keeps for an element's text once it has been drawn.
struct TextArt {
  std::string family;  // UTF-8; looked up at the first draw, when fontconfig is ready
  ObjectPtr<PangoLayout> layout;
};

// The text in the element's rectangle: inset 2 pixels from each edge, aligned, centred
// vertically and clipped.
void DrawText(cairo_t* cr, const tree::Node& where, const tree::TextLook& look, TextArt& art);
// A tooltip: the text on a pale yellow ground with a grey line round it, at most 1024 pixels wide.
tree::PopupImage RenderTooltip(const std::string& utf8Text);

}  // namespace tk::render
