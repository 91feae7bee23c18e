// What the renderer keeps for an image box: its decoded picture and frame, its transition, and
// the frame shrunk to the box; and how the box's content is drawn.
#pragma once

#include <cairo.h>

#include "platform/toolkit/render/cairo_ptr.h"
#include "platform/toolkit/render/picture.h"
#include "platform/toolkit/render/transition.h"
#include "platform/toolkit/tree/image_box_node.h"

namespace tk::render {

struct BoxArt {
  PicturePtr picture;
  // A hidden box's picture from its creation is decoded when the box is first drawn, or when a
  // new picture needs it as the old one to slide out: the start need not wait for it.
  bool decodeLater = false;
  int frame = 0;
  Transition transition;
  SurfacePtr scaled;  // the current frame shrunk to the box, kept between paints
  const Picture* scaledFrom = nullptr;
  int scaledFrame = -1;

  void DropScaled();
};

// Decodes the picture the box was created with, when that was put off.
void DecodeIfLater(const tree::ImageBoxNode& box, BoxArt& art);
// What the box shows without a transition (fill colour, then the picture in its draw mode) with
// its top-left corner at (ox, oy), clipped to the box's size. The shrunk frame is kept for the
// box's current picture only (`cache`).
void DrawBoxContent(cairo_t* cr, const tree::ImageBoxNode& box, BoxArt& art, const Picture* picture,
                    int frame, double ox, double oy, bool cache = true);
// The box's content as it stands, at the box's size, for a transition's snapshot.
SurfacePtr SnapshotBox(const tree::ImageBoxNode& box, BoxArt& art, const Picture* picture,
                       int frame);

}  // namespace tk::render
