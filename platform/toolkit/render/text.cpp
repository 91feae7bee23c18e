/*
 * Lays out text with pango for two uses. Element text is drawn straight onto the caller's context,
 * and its layout stays in the element's TextArt so that later frames skip conversion and font
 * lookup. Tooltip text gets a throwaway layout, is measured first and then drawn on a surface of
 * just that size, whose pixels are returned. Element text arrives as GBK and is converted, while
 * tooltip text is already UTF-8.
 */
#include "platform/toolkit/render/text.h"

#include <algorithm>
#include <cstring>

#include "platform/toolkit/render/fonts.h"
#include "platform/toolkit/render/paint.h"

namespace tk::render {

void DrawText(cairo_t* cr, const tree::Node& where, const tree::TextLook& look, TextArt& art) {
  // At 4 pixels or less the two 2 pixel insets leave no room for text.
  if (look.text.empty() || where.width <= 4 || where.height <= 4) return;
  // Text, font, size and style are read only while there is no layout. After changing them, reset
  // the layout, and clear the family too for a new font; colour and alignment are read at every
  // draw.
  if (!art.layout) {
    // The family is looked up only now: fontconfig may still have been reading its configuration
    // when the element was made, and a hidden label may never be drawn at all.
    if (art.family.empty()) {
      art.family =
          look.font.empty() ? DefaultFont().family : ResolveFamily(rt::GbkToUtf8(look.font));
    }
    art.layout.reset(pango_cairo_create_layout(cr));
    const std::string utf8 = rt::GbkToUtf8(look.text);
    pango_layout_set_text(art.layout.get(), utf8.c_str(), static_cast<int>(utf8.size()));
    pango_layout_set_single_paragraph_mode(art.layout.get(), TRUE);
    ApplyFont(art.layout.get(), Font{art.family, look.size, look.style});
  } else {
    pango_cairo_update_layout(cr, art.layout.get());
  }
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(art.layout.get(), &ink, &logical);
  // One line, inset 2 pixels from each edge and centred vertically.
  const int innerW = where.width - 4, innerH = where.height - 4;
  // With a box 100 wide, innerW is 96: text 40 wide starts at 28 when centred and at 56 when
  // right-aligned. Text 120 wide gets -12 when centred and is clipped at both ends.
  int dx = 0;
  if (look.alignment == 1) dx = (innerW - logical.width) / 2;
  if (look.alignment == 2) dx = innerW - logical.width;
  const int dy = (innerH - logical.height) / 2;
  cairo_save(cr);
  cairo_rectangle(cr, where.x + 2, where.y + 2, innerW, innerH);
  cairo_clip(cr);
  SetArgb(cr, look.colour);
  // The logical rectangle need not begin at the layout's origin, so its offset is taken off.
  cairo_move_to(cr, where.x + 2 + dx - logical.x, where.y + 2 + dy - logical.y);
  pango_cairo_show_layout(cr, art.layout.get());
  cairo_restore(cr);
}

tree::PopupImage RenderTooltip(const std::string& utf8Text) {
  tree::PopupImage image;
  constexpr int kPad = 4, kMaxWidth = 1024;
  PangoRectangle logical;
  ObjectPtr<PangoLayout> layout;
  {
    // The image's size depends on the text's, so a 1x1 surface provides a context to measure with
    // before the real one exists.
    const SurfacePtr probe(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    const ContextPtr cr(cairo_create(probe.get()));
    layout.reset(pango_cairo_create_layout(cr.get()));
    pango_layout_set_text(layout.get(), utf8Text.c_str(), static_cast<int>(utf8Text.size()));
    ApplyFont(layout.get(), DefaultFont());
    // Pango units, for 1024 - 8 = 1016 pixels of text. Longer text wraps, inside a word if need
    // be, and the image grows in height.
    pango_layout_set_width(layout.get(), (kMaxWidth - 2 * kPad) * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
  }
  image.width = std::min(kMaxWidth, logical.width + 2 * kPad);
  image.height = logical.height + 2 * kPad;
  const SurfacePtr surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
  {
    const ContextPtr cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 1.0, 1.0, 0.88);
    cairo_paint(cr.get());
    cairo_set_source_rgb(cr.get(), 0.46, 0.46, 0.46);
    cairo_set_line_width(cr.get(), 1);
    // A 1 pixel line centred on half coordinates fills whole pixels: at width 50 it runs from 0.5
    // to 49.5 and covers columns 0 and 49 sharply.
    cairo_rectangle(cr.get(), 0.5, 0.5, image.width - 1, image.height - 1);
    cairo_stroke(cr.get());
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    pango_cairo_update_layout(cr.get(), layout.get());
    cairo_move_to(cr.get(), kPad - logical.x, kPad - logical.y);
    pango_cairo_show_layout(cr.get(), layout.get());
  }
  cairo_surface_flush(surface.get());
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  // Copied row by row because cairo chooses the stride, while the result is packed without gaps.
  for (int y = 0; y < image.height; ++y)
    std::memcpy(&image.pixels[static_cast<std::size_t>(y) * image.width], data + y * stride,
                static_cast<std::size_t>(image.width) * 4);
  return image;
}

}  // namespace tk::render
