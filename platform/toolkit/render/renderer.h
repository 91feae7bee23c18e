// A host's renderer: turns the host's element tree into one ARGB frame of its window and
// presents it, and keeps every picture, text layout and surface it draws with, by element.
#pragma once

#include <cairo.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/toolkit/render/box_art.h"
#include "platform/toolkit/render/button_art.h"
#include "platform/toolkit/render/cairo_ptr.h"
#include "platform/toolkit/render/picture.h"
#include "platform/toolkit/render/text.h"
#include "platform/toolkit/tree/host_node.h"
#include "platform/toolkit/tree/image_box_node.h"
#include "platform/toolkit/tree/painter.h"
#include "platform/win/window.h"

namespace tk::render {

// What lies under every element: the window cleared to transparent, its colour unless the frame
// style is plain (1), and the background picture stretched nine-grid over the whole window.
struct Backdrop {
  PicturePtr picture;
  Rect centre{0, 0, 0, 0};
  std::uint32_t colour = 0;
  int frameStyle = 1;
};

class Renderer final : public tree::Painter {
 public:
  Renderer(tree::HostNode& host, Backdrop backdrop);

  // Composites when something changed since the last frame, presents, then raises the start
  // events of the transitions that this paint began.
  void Paint() override;
  tree::PopupImage Tooltip(const std::string& utf8Text) override;

  // Composites the whole window into the canvas. Transitions waiting for their box's next paint
  // start here; their boxes are returned so that the caller can raise their start events once the
  // frame is done. False when the window has no surface.
  bool Composite(std::vector<tree::ImageBoxNode*>& started);
  // The last composite, the window's size; null before the first.
  cairo_surface_t* canvas() const { return canvas_.get(); }

  // What the renderer keeps for the element, made when first asked for.
  BoxArt& Box(ControlId id) { return boxes_[id]; }
  ButtonArt& Button(ControlId id) { return buttons_[id]; }

  // A new box: its picture decoded now, or only when first needed (`decodeLater`).
  void AddBox(const tree::ImageBoxNode& box, PicturePtr picture, bool decodeLater);
  // Swaps in a box's new picture, sliding it in with `effect` (-1: at once) when `redraw`; returns
  // the picture it showed before, for the caller to free on its own thread.
  PicturePtr ReplacePicture(tree::ImageBoxNode& box, PicturePtr picture, int effect, int steps,
                            int interval, bool redraw);

 private:
  cairo_surface_t* Canvas(win::WindowSurface& surface, int width, int height);
  void DrawBackdrop(cairo_t* cr, int width, int height);
  void DrawList(cairo_t* cr, std::vector<std::shared_ptr<tree::Node>>& list,
                std::vector<tree::ImageBoxNode*>& started);

  tree::HostNode& host_;  // the host owns its renderer
  Backdrop backdrop_;
  SurfacePtr canvas_;
  bool canvasLent_ = false;  // the canvas draws into the window's frame memory
  std::map<ControlId, BoxArt> boxes_;
  std::map<ControlId, TextArt> texts_;
  std::map<ControlId, ButtonArt> buttons_;
};

// The renderer of the host window; null for a window that is no host.
Renderer* RendererOf(HWND window);
// Runs `use` on the window's image box with the identity and what its renderer keeps for it: the
// work of the box's timers. Nothing runs when the box or its host is gone.
void WithBox(HWND window, ControlId id,
             const std::function<void(tree::ImageBoxNode&, BoxArt&)>& use);

}  // namespace tk::render
