// The drawing pieces the compositor, the image boxes and the transitions share: colours,
// stretched and nine-grid pictures, and drawing at an alpha.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>

#include "platform/toolkit/render/cairo_ptr.h"
#include "platform/toolkit/toolkit.h"

namespace tk::render {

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

}  // namespace tk::render
