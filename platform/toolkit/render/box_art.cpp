#include "platform/toolkit/render/box_art.h"

#include <algorithm>

#include "platform/toolkit/render/animation.h"
#include "platform/toolkit/render/paint.h"

namespace tk::render {
namespace {

// The frame shrunk to the box, made once per picture and frame: shrinking is costly, and a
// transition would otherwise redo it at every tick.
cairo_surface_t* ScaledFrame(const tree::ImageBoxNode& box, BoxArt& art, const Picture* picture,
                             int frame) {
  if (art.scaled && art.scaledFrom == picture && art.scaledFrame == frame) return art.scaled.get();
  art.DropScaled();
  SurfacePtr scaled(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.width, box.height));
  const ContextPtr cr(cairo_create(scaled.get()));
  const PictureFrame& f = picture->frames()[static_cast<std::size_t>(frame)];
  DrawStretched(cr.get(), f.surface.get(), picture->width(), picture->height(), 0, 0, box.width,
                box.height);
  art.scaled = std::move(scaled);
  art.scaledFrom = picture;
  art.scaledFrame = frame;
  return art.scaled.get();
}

}  // namespace

void BoxArt::DropScaled() {
  scaled.reset();
  scaledFrom = nullptr;
  scaledFrame = -1;
}

void DecodeIfLater(const tree::ImageBoxNode& box, BoxArt& art) {
  if (!art.decodeLater) return;
  art.decodeLater = false;
  art.picture = Picture::Decode(box.bytes, box.repairZeroDelays);
  StartAnimation(box, art);
}

void DrawBoxContent(cairo_t* cr, const tree::ImageBoxNode& box, BoxArt& art, const Picture* picture,
                    int frame, double ox, double oy, bool cache) {
  const double w = box.width, h = box.height;
  if (w <= 0 || h <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, ox, oy, w, h);
  cairo_clip(cr);
  if (box.fill != 0) {
    SetArgb(cr, box.fill);
    cairo_paint(cr);
  }
  if (picture && !picture->frames().empty()) {
    frame = std::clamp(frame, 0, static_cast<int>(picture->frames().size()) - 1);
    cairo_surface_t* surface = picture->frames()[static_cast<std::size_t>(frame)].surface.get();
    const int pw = picture->width(), ph = picture->height();
    switch (box.drawMode) {
      case 1:
        if (pw == box.width && ph == box.height) {
          cairo_set_source_surface(cr, surface, ox, oy);
        } else if (!cache || (pw <= box.width && ph <= box.height)) {
          // Enlarging is cheap enough to do at every paint, which saves keeping a copy at the
          // box's size; shrinking averages many pixels into each, so its result is kept.
          DrawStretched(cr, surface, pw, ph, ox, oy, w, h);
          break;
        } else {
          cairo_set_source_surface(cr, ScaledFrame(box, art, picture, frame), ox, oy);
        }
        cairo_paint(cr);
        break;
      case 2: {
        // Centred on whole pixels, as the box's size and the picture's are whole.
        const int dx = (box.width - pw) / 2, dy = (box.height - ph) / 2;
        cairo_set_source_surface(cr, surface, ox + dx, oy + dy);
        cairo_paint(cr);
        break;
      }
      case 3:
        DrawNineGrid(cr, surface, pw, ph, box.nineGrid.value_or(Rect{0, 0, 0, 0}), ox, oy, w, h);
        break;
      default:
        cairo_set_source_surface(cr, surface, ox, oy);
        cairo_paint(cr);
        break;
    }
  }
  cairo_restore(cr);
}

SurfacePtr SnapshotBox(const tree::ImageBoxNode& box, BoxArt& art, const Picture* picture,
                       int frame) {
  SurfacePtr snapshot(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, box.width),
                                                 std::max(1, box.height)));
  const ContextPtr cr(cairo_create(snapshot.get()));
  DrawBoxContent(cr.get(), box, art, picture, frame, 0, 0, false);
  return snapshot;
}

}  // namespace tk::render
