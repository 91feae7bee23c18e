// Drawing pieces shared by the compositor, the transitions and the tooltip.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>

#include "platform/toolkit/node.h"

namespace tk::detail {

// Sets an ARGB colour (not premultiplied) as the source.
void SetArgb(cairo_t* cr, std::uint32_t argb);
// Draws `source` (w by h) over the rectangle, its corners unscaled, its edges stretched along
// their length and its centre both ways; an empty centre draws it at natural size at the top-left.
void DrawNineGrid(cairo_t* cr, cairo_surface_t* source, int sourceWidth, int sourceHeight,
                  const Rect& centre, double x, double y, double width, double height);
// Draws `source` stretched over the rectangle, its edge pixels carried to the edges.
void DrawStretched(cairo_t* cr, cairo_surface_t* source, int sourceWidth, int sourceHeight,
                   double x, double y, double width, double height);
// Runs `draw` and composites what it drew at `alpha` (0 to 1).
void WithAlpha(cairo_t* cr, double alpha, const std::function<void()>& draw);

// What an image box shows without a transition (fill colour, then the picture in its draw mode)
// with its top-left corner at (ox, oy), clipped to the box's size.
// The stretched frame is kept for the box's current picture only (`cache`).
void DrawBoxContent(cairo_t* cr, Node& box, const Picture* picture, int frame, double ox,
                    double oy, bool cache = true);
// The box's content as it stands, at the box's size, for a transition's snapshot.
cairo_surface_t* SnapshotBox(Node& box, const Picture* picture, int frame);

// Labels and button texts, through pango with the family already decided.
void DrawText(cairo_t* cr, Node& node);
// The family to draw with for a font name (UTF-8): the name itself when fontconfig has that
// family installed, else the toolkit's default family.
std::string ResolveFamily(const std::string& utf8Name);
const LabelFont& DefaultFont();
void ChooseDefaultFont();

// A rendered tooltip: premultiplied ARGB pixels.
struct TooltipImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};
TooltipImage RenderTooltip(const std::string& utf8Text);

}  // namespace tk::detail
