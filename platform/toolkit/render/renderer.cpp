/*
 * Paints a host's element tree back to front onto one ARGB canvas and hands the pixels to the
 * window. A paint composites only when the host is dirty or no canvas exists yet, otherwise it
 * presents the last frame again. Compositing wipes the canvas, lays the backdrop and walks the
 * tree recursively. Art is kept between frames in maps keyed by element id, which the
 * picture-changing methods and the timer callbacks share with the drawing.
 */
#include "platform/toolkit/render/renderer.h"

#include "platform/toolkit/render/animation.h"
#include "platform/toolkit/render/paint.h"
#include "platform/toolkit/tree/button_node.h"
#include "platform/toolkit/tree/label_node.h"
#include "platform/toolkit/tree/registry.h"

namespace tk::render {

Renderer::Renderer(tree::HostNode& host, Backdrop backdrop)
    : host_(host), backdrop_(std::move(backdrop)) {}

void Renderer::DrawBackdrop(cairo_t* cr, int width, int height) {
  // The canvas still holds the previous frame. SOURCE overwrites its pixels with transparent ones,
  // where OVER would blend nothing in and leave the old frame showing.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  if (backdrop_.frameStyle != 1) {
    SetArgb(cr, backdrop_.colour);
    cairo_paint(cr);
  }
  // Just the first frame is used, so an animated background stands still.
  const Picture* picture = backdrop_.picture.get();
  if (picture && !picture->frames().empty()) {
    DrawNineGrid(cr, picture->frames()[0].surface.get(), picture->width(), picture->height(),
                 backdrop_.centre, 0, 0, width, height);
  }
}

// The surface the frame is drawn into: the window's own frame memory where the window system
// lends it (no copy on the way to the screen), else one of the renderer's.
cairo_surface_t* Renderer::Canvas(win::WindowSurface& surface, int width, int height) {
  std::uint32_t* memory = surface.FrameMemory();
  cairo_surface_t* canvas = canvas_.get();
  // Reuse needs the same size and the same memory: a lent canvas must still point at the address
  // lent now, and with nothing lent now the canvas must be one that cairo allocated itself.
  const bool fits =
      canvas && cairo_image_surface_get_width(canvas) == width &&
      cairo_image_surface_get_height(canvas) == height &&
      (memory ? cairo_image_surface_get_data(canvas) == reinterpret_cast<unsigned char*>(memory)
              : !canvasLent_);
  if (fits) return canvas;
  canvasLent_ = memory != nullptr;
  canvas_.reset(
      memory ? cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(memory),
                                                   CAIRO_FORMAT_ARGB32, width, height, width * 4)
             : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  return canvas_.get();
}

void Renderer::DrawList(cairo_t* cr, std::vector<std::shared_ptr<tree::Node>>& list,
                        std::vector<tree::ImageBoxNode*>& started) {
  for (auto& ptr : list) {
    tree::Node& n = *ptr;
    // Skips the children too, and a transition pending on a hidden box keeps waiting until the box
    // is drawn.
    if (!n.visible) continue;
    cairo_save(cr);
    cairo_rectangle(cr, n.x, n.y, n.width, n.height);
    // Clips intersect, and the children are drawn before the restore, so a child never shows
    // outside its ancestors. Nothing is translated: a child's x and y count from the window's
    // corner, not its parent's.
    cairo_clip(cr);
    const double alpha = n.opacity / 255.0;
    if (n.kind == kKindImageBox) {
      auto& box = static_cast<tree::ImageBoxNode&>(n);
      BoxArt& art = boxes_[box.id];
      DecodeIfLater(box, art);
      // Beginning before the check for a running transition makes this same frame draw tick 0.
      // DrawTransitionFrame applies the box's opacity itself, so it is not wrapped in WithAlpha.
      if (art.transition.pending) {
        BeginTransition(box, art);
        started.push_back(&box);
      }
      if (art.transition.running) {
        DrawTransitionFrame(cr, box, art);
      } else {
        WithAlpha(cr, alpha, [&] {
          DrawBoxContent(cr, box, art, art.picture.get(), art.frame, box.x, box.y);
        });
      }
    } else if (n.kind == kKindLabel) {
      auto& label = static_cast<tree::LabelNode&>(n);
      WithAlpha(cr, alpha, [&] { DrawText(cr, label, label.look, texts_[label.id]); });
    } else {
      // Whatever is neither image box nor label is cast to a button without a check, so a new kind
      // needs its own branch above.
      auto& button = static_cast<tree::ButtonNode&>(n);
      WithAlpha(cr, alpha, [&] {
        DrawButton(cr, button, button.State(host_), buttons_[button.id], texts_[button.id]);
      });
    }
    DrawList(cr, n.children, started);
    cairo_restore(cr);
  }
}

bool Renderer::Composite(std::vector<tree::ImageBoxNode*>& started) {
  auto surface = win::GetWindowSurface(host_.window);
  if (!surface) return false;
  const int width = surface->Width(), height = surface->Height();
  // Both early returns leave the host dirty, so the next paint tries again.
  if (width <= 0 || height <= 0) return false;
  {
    const ContextPtr cr(cairo_create(Canvas(*surface, width, height)));
    DrawBackdrop(cr.get(), width, height);
    DrawList(cr.get(), host_.top, started);
  }
  // Paint reads the pixels directly, which cairo allows only after a flush.
  cairo_surface_flush(canvas_.get());
  host_.dirty = false;
  return true;
}

void Renderer::Paint() {
  std::vector<tree::ImageBoxNode*> started;
  if (host_.dirty || !canvas_) Composite(started);
  auto surface = win::GetWindowSurface(host_.window);
  if (surface && canvas_) {
    surface->Present(
        reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(canvas_.get())),
        cairo_image_surface_get_width(canvas_.get()),
        cairo_image_surface_get_height(canvas_.get()));
  }
  for (tree::ImageBoxNode* box : started) tree::Raise(box->onTransitionStart);
}

tree::PopupImage Renderer::Tooltip(const std::string& utf8Text) { return RenderTooltip(utf8Text); }

void Renderer::AddBox(const tree::ImageBoxNode& box, PicturePtr picture, bool decodeLater) {
  BoxArt& art = boxes_[box.id];
  art.picture = std::move(picture);
  art.decodeLater = decodeLater;
  StartAnimation(box, art);
}

PicturePtr Renderer::ReplacePicture(tree::ImageBoxNode& box, PicturePtr picture, int effect,
                                    int steps, int interval, bool redraw) {
  BoxArt& art = boxes_[box.id];
  // Must come before decodeLater is cleared and the picture moved out, or a picture not yet
  // decoded would have nothing to slide out.
  if (effect != -1) DecodeIfLater(box, art);  // the old picture slides out
  art.decodeLater = false;
  PicturePtr old = std::move(art.picture);
  // Read before the animation stops, so that the transition starts from the frame last shown.
  const int oldFrame = art.frame;
  StopAnimation(box, art);
  art.picture = std::move(picture);
  art.DropScaled();
  if (redraw) {
    if (effect != -1) {
      RequestTransition(box, art, effect, steps, interval, old, oldFrame);
    } else {
      DropTransition(box, art);
    }
    tree::Invalidate(box);
  }
  StartAnimation(box, art);
  return old;
}

Renderer* RendererOf(HWND window) {
  auto host = tree::FindHost(window);
  // Every host is given its renderer when it is attached.
  return host ? dynamic_cast<Renderer*>(host->painter.get()) : nullptr;
}

void WithBox(HWND window, ControlId id,
             const std::function<void(tree::ImageBoxNode&, BoxArt&)>& use) {
  // The shared pointer keeps the node alive while `use` runs, even if the tree lets go of it
  // meanwhile.
  auto node = std::dynamic_pointer_cast<tree::ImageBoxNode>(tree::FindNode(id));
  Renderer* renderer = RendererOf(window);
  if (node && renderer) use(*node, renderer->Box(id));
}

}  // namespace tk::render
