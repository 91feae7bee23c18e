#include "platform/toolkit/compositor.h"

#include "platform/toolkit/draw.h"

namespace tk::detail {
namespace {

// The window cleared to transparent with its colour and background over it.
void DrawBackdrop(cairo_t* cr, HostState& host, int width, int height) {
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
}

// The surface the frame is drawn into: the window's own frame memory where the window system
// lends it (no copy on the way to the screen), else one of the host's.
cairo_surface_t* Canvas(HostState& host, win::WindowSurface& surface, int width, int height) {
  std::uint32_t* memory = surface.FrameMemory();
  cairo_surface_t*& canvas = host.canvas;
  const bool fits = canvas && cairo_image_surface_get_width(canvas) == width &&
                    cairo_image_surface_get_height(canvas) == height &&
                    (memory ? cairo_image_surface_get_data(canvas) == reinterpret_cast<unsigned char*>(memory)
                            : !host.canvasLent);
  if (fits) return canvas;
  if (canvas) cairo_surface_destroy(canvas);
  host.canvasLent = memory != nullptr;
  canvas = memory ? cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(memory),
                                                        CAIRO_FORMAT_ARGB32, width, height, width * 4)
                  : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  return canvas;
}

void DrawButton(cairo_t* cr, HostState& host, Node& button) {
  ButtonState state = kNormal;
  if (host.captured == &button && host.hover == &button) {
    state = kPressed;
  } else if (host.hover == &button && (!host.captured || host.captured == &button)) {
    state = kHover;
  }
  auto decoded = [&button](int i) {
    if (!button.states[i] && !button.stateBytes[i].empty()) {
      button.states[i] = Picture::Decode(button.stateBytes[i]);
      std::vector<std::uint8_t>().swap(button.stateBytes[i]);  // decoded or not, only once
    }
    return button.states[i].get();
  };
  const Picture* picture = decoded(state) ? decoded(state) : decoded(kNormal);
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
  if (!surface) return false;
  const int width = surface->Width(), height = surface->Height();
  if (width <= 0 || height <= 0) return false;
  cairo_t* cr = cairo_create(Canvas(host, *surface, width, height));
  DrawBackdrop(cr, host, width, height);
  DrawList(cr, host, host.top, started);
  cairo_destroy(cr);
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
