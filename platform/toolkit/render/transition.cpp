/*
 * Moves a box from its old picture to its new one over a number of timer ticks. A request only
 * marks the transition pending; the renderer begins it when it next draws the box, which takes a
 * snapshot of the old content and starts the timer. Each tick then advances a counter and
 * invalidates the box, and drawing derives the positions from that counter without changing it.
 * The state lives in the box's BoxArt.
 */
#include "platform/toolkit/render/transition.h"

#include <algorithm>

#include "platform/toolkit/render/box_art.h"
#include "platform/toolkit/render/paint.h"
#include "platform/toolkit/render/renderer.h"
#include "platform/toolkit/tree/host_node.h"
#include "platform/toolkit/tree/timer_ids.h"

namespace tk::render {
namespace {

void OnTransitionTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  WithBox(hwnd, tree::TimerElement(id), AdvanceTransition);
}

}  // namespace

void RequestTransition(tree::ImageBoxNode& box, BoxArt& art, int effect, int steps, int interval,
                       PicturePtr old, int oldFrame) {
  Transition& tr = art.transition;
  if (tr.running) EndTransition(box, art, true);
  // A second request before the first is painted keeps the first old picture, the one still on
  // screen. Going from A to B to C this way slides A out and C in, with the latest effect and
  // timing.
  if (!tr.pending) {
    tr.oldPicture = std::move(old);
    tr.oldFrame = oldFrame;
  }
  tr.pending = true;
  tr.effect = effect;
  // Keeps the division by steps in the drawing valid.
  tr.steps = std::max(1, steps);
  tr.interval = std::max(1, interval);
}

void BeginTransition(tree::ImageBoxNode& box, BoxArt& art) {
  Transition& tr = art.transition;
  tr.pending = false;
  tr.running = true;
  tr.tick = 0;
  // With the old content rendered once, its picture can be released here and each tick only paints
  // a surface.
  tr.snapshot = SnapshotBox(box, art, tr.oldPicture.get(), tr.oldFrame);
  tr.oldPicture.reset();
  SetTimer(box.window, tree::TransitionTimer(box.id), static_cast<UINT>(tr.interval),
           OnTransitionTimer);
}

void EndTransition(tree::ImageBoxNode& box, BoxArt& art, bool raiseEnd) {
  Transition& tr = art.transition;
  if (!tr.running) return;
  KillTimer(box.window, tree::TransitionTimer(box.id));
  tr.running = false;
  tr.tick = 0;
  tr.snapshot.reset();
  tree::Invalidate(box);
  // Raised last, so a handler finds the transition already finished.
  if (raiseEnd) tree::Raise(box.onTransitionEnd);
}

void AdvanceTransition(tree::ImageBoxNode& box, BoxArt& art) {
  Transition& tr = art.transition;
  if (!tr.running) return;
  // With 10 steps of 50 ms, ticks 1 to 9 redraw and the tenth ends it after about 500 ms, so
  // drawing never sees tick equal to steps.
  if (++tr.tick >= tr.steps) {
    EndTransition(box, art, true);
    return;
  }
  tree::Invalidate(box);
}

void DropTransition(tree::ImageBoxNode& box, BoxArt& art) {
  // Does nothing for a transition that is only pending, which therefore vanishes without a start
  // or end event.
  EndTransition(box, art, true);
  art.transition.pending = false;
  art.transition.oldPicture.reset();
}

void DrawTransitionFrame(cairo_t* cr, const tree::ImageBoxNode& box, BoxArt& art) {
  const Transition& tr = art.transition;
  const double alpha = box.opacity / 255.0;
  const int s = std::max(1, tr.steps), t = tr.tick;
  auto drawOld = [&](double dx, double dy) {
    if (!tr.snapshot) return;
    cairo_set_source_surface(cr, tr.snapshot.get(), box.x + dx, box.y + dy);
    cairo_paint(cr);
  };
  auto drawNew = [&](double dx, double dy) {
    DrawBoxContent(cr, box, art, art.picture.get(), art.frame, box.x + dx, box.y + dy);
  };
  if (tr.effect >= 1 && tr.effect <= 4) {
    // Whole pixels per tick: a height of 100 in 8 steps gives 12, so the last drawn tick, 7, has
    // moved 84, and the still picture drawn afterwards covers the rest. DrawList's clip hides what
    // lies outside the box.
    const int d = (tr.effect <= 2 ? box.height : box.width) / s;
    const int moved = d * t;
    WithAlpha(cr, alpha, [&] {
      switch (tr.effect) {
        case 1:  // in from the top, the old one pushed out at the bottom
          drawOld(0, moved);
          drawNew(0, moved - box.height);
          break;
        case 2:  // in from the bottom
          drawOld(0, -moved);
          drawNew(0, box.height - moved);
          break;
        case 3:  // in from the left
          drawOld(moved, 0);
          drawNew(moved - box.width, 0);
          break;
        default:  // in from the right
          drawOld(-moved, 0);
          drawNew(box.width - moved, 0);
          break;
      }
    });
  } else if (tr.effect == 0) {
    // The old picture stays at full strength while the new one fades in over it, at half the box's
    // opacity on tick 5 of 10.
    WithAlpha(cr, alpha, [&] { drawOld(0, 0); });
    WithAlpha(cr, alpha * t / s, [&] { drawNew(0, 0); });
  }
  // Any other effect leaves the box blank until the last tick.
}

}  // namespace tk::render
