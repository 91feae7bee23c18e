/*
 * Draws a host's tree of nodes into an off-screen cairo canvas. Composite copies a cached backdrop
 * over the previous frame, then walks the visible nodes from the top list down through their
 * children. Image boxes in transition are drawn by DrawTransitionFrame from a snapshot of the old
 * content and the new picture. Composite leaves its result in host.canvas and hands the boxes
 * whose transitions it began back to the caller through `started`.
 */
#include "platform/toolkit/compositor.h"

#include "platform/toolkit/draw.h"

namespace tk::detail {
namespace {

// Takes the pointer by reference and replaces it when the size differs. The old pixels are lost
// then, and a new image surface starts out transparent.
cairo_surface_t* EnsureSurface(cairo_surface_t*& surface, int width, int height) {
  if (surface && (cairo_image_surface_get_width(surface) != width ||
                  cairo_image_surface_get_height(surface) != height)) {
    cairo_surface_destroy(surface);
    surface = nullptr;
  }
  if (!surface) surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  return surface;
}

// The window cleared to transparent with the background over it. It only changes with the
// window's size, so it is drawn once.
void DrawBackdrop(HostState& host, int width, int height) {
  // Read before EnsureSurface fills the pointer; afterwards even the first backdrop would look as
  // if it had been drawn.
  const bool fresh = !host.backdrop;
  EnsureSurface(host.backdrop, width, height);
  if (!fresh && !host.dirtyBackdrop) return;
  host.dirtyBackdrop = false;
  cairo_t* cr = cairo_create(host.backdrop);
  // SOURCE replaces the old pixels, whereas painting a transparent colour with OVER would leave
  // them as they are.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  if (host.frameStyle != 1) {
    SetArgb(cr, host.colour);
    cairo_paint(cr);
  }
  if (host.background && !host.background->frames().empty()) {
    DrawNineGrid(cr, host.background->frames()[0].surface, host.background->width(),
                 host.background->height(), host.centre, 0, 0, width, height);
  }
  cairo_destroy(cr);
}

// Pressed needs both the capture and the pointer on the button, so dragging off a held button
// shows it normal again. While another node holds the capture, this one does not light up. A state
// without a picture falls back to the normal one.
void DrawButton(cairo_t* cr, HostState& host, Node& button) {
  ButtonState state = kNormal;
  if (host.captured == &button && host.hover == &button) {
    state = kPressed;
  } else if (host.hover == &button && (!host.captured || host.captured == &button)) {
    state = kHover;
  }
  const Picture* picture = button.states[state] ? button.states[state].get() : button.states[kNormal].get();
  if (picture && !picture->frames().empty()) {
    DrawStretched(cr, picture->frames()[0].surface, picture->width(), picture->height(), button.x,
                  button.y, button.width, button.height);
  }
  DrawText(cr, button);
}

// Later nodes cover earlier ones, and children cover their parent. An invisible node hides its
// whole subtree. Coordinates are used without any offset from the parent, so a child's x and y are
// canvas positions.
void DrawList(cairo_t* cr, HostState& host, std::vector<std::shared_ptr<Node>>& list,
              std::vector<Node*>& started) {
  for (auto& ptr : list) {
    Node& n = *ptr;
    if (!n.visible) continue;
    cairo_save(cr);
    cairo_rectangle(cr, n.x, n.y, n.width, n.height);
    // Clips intersect, so a child is cut to its own rectangle and to those of all its ancestors
    // until the matching restore.
    cairo_clip(cr);
    // Applies to the node's own content alone: children are drawn outside WithAlpha, with their
    // own opacity. An opacity of 51 gives 0.2.
    const double alpha = n.opacity / 255.0;
    if (n.kind == kKindImageBox) {
      DecodeIfLater(n);
      // Handled before the check for a running transition, so one that begins here can be drawn in
      // the same pass.
      if (n.transition.pending) {
        BeginTransition(n);
        started.push_back(&n);
      }
      if (n.transition.running) {
        DrawTransitionFrame(cr, n);
      } else {
        WithAlpha(cr, alpha, [&] { DrawBoxContent(cr, n, n.picture.get(), n.frame, n.x, n.y); });
      }
    } else if (n.kind == kKindLabel) {
      WithAlpha(cr, alpha, [&] { DrawText(cr, n); });
    } else {
      WithAlpha(cr, alpha, [&] { DrawButton(cr, host, n); });
    }
    DrawList(cr, host, n.children, started);
    cairo_restore(cr);
  }
}

}  // namespace

bool Composite(HostState& host, std::vector<Node*>& started) {
  auto surface = win::GetWindowSurface(host.window);
  // On either early return host.dirty keeps its value, as nothing was drawn.
  if (!surface) return false;
  const int width = surface->Width(), height = surface->Height();
  if (width <= 0 || height <= 0) return false;
  DrawBackdrop(host, width, height);
  EnsureSurface(host.canvas, width, height);
  cairo_t* cr = cairo_create(host.canvas);
  // Copies the backdrop's transparent pixels too, which wipes the previous frame.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, host.backdrop, 0, 0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  DrawList(cr, host, host.top, started);
  cairo_destroy(cr);
  // Completes pending drawing, which cairo requires before the canvas's pixels are read directly.
  cairo_surface_flush(host.canvas);
  host.dirty = false;
  return true;
}

// Draws tick t of s. DrawList has already clipped to the box, so whatever slides past its edges is
// cut off.
void DrawTransitionFrame(cairo_t* cr, Node& box) {
  const Transition& tr = box.transition;
  const double alpha = box.opacity / 255.0;
  // At least one step, as s is a divisor below.
  const int s = std::max(1, tr.steps), t = tr.tick;
  auto drawOld = [&](double dx, double dy) {
    if (!tr.snapshot) return;
    cairo_set_source_surface(cr, tr.snapshot, box.x + dx, box.y + dy);
    cairo_paint(cr);
  };
  auto drawNew = [&](double dx, double dy) {
    DrawBoxContent(cr, box, box.picture.get(), box.frame, box.x + dx, box.y + dy);
  };
  if (tr.effect >= 1 && tr.effect <= 4) {
    // Whole pixels per tick, rounded down. A box 100 high with 8 steps moves 12 per tick: at tick
    // 3 effect 1 draws the old content at +36 and the new at -64, whose lower edge meets it at 36.
    // At tick 8 the shift is 96, not 100.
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
    WithAlpha(cr, alpha, [&] { drawOld(0, 0); });
    // The old content stays at full strength while the new fades in over it: at opacity 255, tick
    // 2 of 8 draws the new at 0.25.
    WithAlpha(cr, alpha * t / s, [&] { drawNew(0, 0); });
  }
  // Any other effect leaves the box blank until the last tick.
}

}  // namespace tk::detail
