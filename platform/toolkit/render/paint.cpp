#include "platform/toolkit/render/paint.h"

#include <algorithm>

namespace tk::render {

void SetArgb(cairo_t* cr, std::uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                        (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

void DrawStretched(cairo_t* cr, cairo_surface_t* source, int sourceWidth, int sourceHeight,
                   double x, double y, double width, double height) {
  if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, width / sourceWidth, height / sourceHeight);
  cairo_set_source_surface(cr, source, 0, 0);
  // Without padding a stretched picture fades to transparent along its edges.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}

void DrawNineGrid(cairo_t* cr, cairo_surface_t* source, int sw, int sh, const Rect& c, double x,
                  double y, double w, double h) {
  if (c.right <= c.left || c.bottom <= c.top) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_set_source_surface(cr, source, x, y);
    cairo_paint(cr);
    cairo_restore(cr);
    return;
  }
  const int sx[4] = {0, std::clamp(c.left, 0, sw), std::clamp(c.right, 0, sw), sw};
  const int sy[4] = {0, std::clamp(c.top, 0, sh), std::clamp(c.bottom, 0, sh), sh};
  // The corners keep their size; where the target is smaller than both corners, they share it.
  const double left = std::min<double>(sx[1], w * sx[1] / std::max(1, sx[1] + sw - sx[2]));
  const double right = std::min<double>(sw - sx[2], w - left);
  const double top = std::min<double>(sy[1], h * sy[1] / std::max(1, sy[1] + sh - sy[2]));
  const double bottom = std::min<double>(sh - sy[2], h - top);
  const double dx[4] = {x, x + left, x + w - right, x + w};
  const double dy[4] = {y, y + top, y + h - bottom, y + h};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const int cw = sx[col + 1] - sx[col], ch = sy[row + 1] - sy[row];
      const double tw = dx[col + 1] - dx[col], th = dy[row + 1] - dy[row];
      if (cw <= 0 || ch <= 0 || tw <= 0 || th <= 0) continue;
      const SurfacePtr cell(cairo_surface_create_for_rectangle(source, sx[col], sy[row], cw, ch));
      DrawStretched(cr, cell.get(), cw, ch, dx[col], dy[row], tw, th);
    }
  }
}

void WithAlpha(cairo_t* cr, double alpha, const std::function<void()>& draw) {
  if (alpha <= 0) return;
  if (alpha >= 1) {
    draw();
    return;
  }
  cairo_push_group(cr);
  draw();
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, alpha);
}

}  // namespace tk::render
