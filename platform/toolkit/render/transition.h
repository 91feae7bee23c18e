// A slide or cross-fade between what an image box showed and what it shows now, run by a timer
// on the host window's thread.
#pragma once

#include <cairo.h>

#include "platform/toolkit/render/cairo_ptr.h"
#include "platform/toolkit/render/picture.h"
#include "platform/toolkit/tree/image_box_node.h"

namespace tk::render {

struct BoxArt;

struct Transition {
  bool pending = false;  // asked for, waiting for the box's next paint while visible
  bool running = false;
  int effect = -1, steps = 5, interval = 60, tick = 0;
  PicturePtr oldPicture;  // what the box showed when the transition was asked for
  int oldFrame = 0;
  SurfacePtr snapshot;  // the old content at the box's size, while running
};

// A transition still running ends before the next one, which starts from the picture that the
// running one brought in.
void RequestTransition(tree::ImageBoxNode& box, BoxArt& art, int effect, int steps, int interval,
                       PicturePtr old, int oldFrame);
// At the paint that shows the box next: snapshots the old content and starts the timer.
void BeginTransition(tree::ImageBoxNode& box, BoxArt& art);
void EndTransition(tree::ImageBoxNode& box, BoxArt& art, bool raiseEnd);
void AdvanceTransition(tree::ImageBoxNode& box, BoxArt& art);  // one tick
// Replacing the picture at once ends whatever transition was under way or waiting.
void DropTransition(tree::ImageBoxNode& box, BoxArt& art);
void DrawTransitionFrame(cairo_t* cr, const tree::ImageBoxNode& box, BoxArt& art);

}  // namespace tk::render
