// The element tree of a host: what each element is and holds, and the host's own state.
//
// All of it is read and changed on the host window's thread only; worker threads reach it by
// handing their change to that thread (see element.cpp).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/picture.h"
#include "platform/toolkit/toolkit.h"
#include "platform/win/window.h"
// After the window headers: GLib defines TRUE and FALSE as macros.
#include <pango/pangocairo.h>

namespace tk::detail {

// A slide or cross-fade between what an image box showed and what it shows now.
struct Transition {
  bool pending = false;  // asked for, waiting for the box's next paint while visible
  bool running = false;
  int effect = -1, steps = 5, interval = 60, tick = 0;
  PicturePtr oldPicture;  // what the box showed when the transition was asked for
  int oldFrame = 0;
  cairo_surface_t* snapshot = nullptr;  // the old content at the box's size, while running
};

struct LabelFont {
  std::string family;  // UTF-8, a family fontconfig has; empty until the text is first drawn
  rt::Text asked;      // the family asked for (GBK); empty: the default family
  int size = 12;
  int style = 0;  // 1 bold, 2 italic, 4 underline, 8 strikeout
};

struct Node {
  ~Node();
  ControlId id = 0;
  int kind = 0;
  HWND window = nullptr;
  Node* parent = nullptr;  // elements live for the whole run, so a plain pointer does
  std::vector<std::shared_ptr<Node>> children;
  int x = 0, y = 0, width = 0, height = 0;
  bool visible = true;
  bool interactive = true;
  int opacity = 255;
  rt::Text tooltip;
  std::map<int, EventRoutine> routines;

  // Image box.
  rt::Bytes bytes;
  PicturePtr picture;
  // A hidden box's picture from its creation is decoded when the box is first drawn, or when a
  // new picture needs it as the old one to slide out: the start need not wait for it.
  bool decodeLater = false;
  int drawMode = 1;
  std::uint32_t fill = 0;
  std::optional<Rect> nineGrid;
  bool animate = false;
  bool repairZeroDelays = false;
  int frame = 0;
  Transition transition;
  cairo_surface_t* scaled = nullptr;  // the current frame stretched to the box, kept between paints
  const Picture* scaledFrom = nullptr;
  int scaledFrame = -1;

  // Label, and a button's text.
  rt::Text text;
  std::uint32_t colour = 0;
  LabelFont font;
  int alignment = 0;
  PangoLayout* layout = nullptr;  // made on first paint

  // Button.
  PicturePtr states[4];  // normal, hover, pressed, disabled; decoded when first drawn
  std::vector<std::uint8_t> stateBytes[4];

  bool TakesMouse() const { return interactive && kind != kKindLabel; }
  void DropScaled();
};

// Which of a button's pictures shows.
enum ButtonState { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

struct HostState {
  ~HostState();
  HWND window = nullptr;
  WNDPROC previous = nullptr;
  PicturePtr background;
  Rect centre{0, 0, 0, 0};
  std::uint32_t colour = 0;
  int frameStyle = 1;
  bool dragByBackground = true;
  WindowClickRoutine clickRoutine = nullptr;
  std::vector<std::shared_ptr<Node>> top;  // elements on the window, in creation order

  Node* captured = nullptr;
  Node* focus = nullptr;
  Node* hover = nullptr;
  int pointerX = 0, pointerY = 0;
  bool paintPosted = false;
  bool dirty = true;
  cairo_surface_t* canvas = nullptr;      // the last composite, the window's size
  bool canvasLent = false;                // the canvas draws into the window's frame memory
  std::string tooltipShown;  // UTF-8, empty while no tooltip shows

  std::vector<std::shared_ptr<Node>>& ListOf(Node* parent) {
    return parent ? parent->children : top;
  }
};

// The registries, for the main thread.
std::shared_ptr<HostState> FindHost(HWND window);
std::shared_ptr<Node> FindNode(ControlId id);
ControlId RegisterNode(const std::shared_ptr<Node>& node);

// True when the element and all its parents are visible.
bool ShownInTree(const Node& node);
// The topmost shown element under the point, looking into children; null over the bare window.
Node* HitTest(HostState& host, int x, int y);
// The shown elements that take the mouse, in creation order, children after their parent.
std::vector<Node*> FocusOrder(HostState& host);

// Asks for one composite and present of the host's window at the next pass of its messages.
void Invalidate(HostState& host);
void Invalidate(const Node& node);
// Calls the routine bound to the event, on the calling (main) thread.
void RaiseEvent(Node& node, int event, std::intptr_t a = 0, std::intptr_t b = 0);

}  // namespace tk::detail
