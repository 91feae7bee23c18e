// The window toolkit: a borderless host window whose whole area the toolkit draws, and the image
// boxes, labels and picture buttons on it.
//
// Everything here is meant for the main thread, which owns the host window. SetImage (with or
// without a picture) and SetVisible may also be called from worker threads: the picture is decoded
// on the calling thread, and the change is then handed to the main thread; the call returns once
// the main thread has applied it. A worker that has been asked to stop changes nothing any more.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/runtime/text.h"
#include "platform/win/win.h"

namespace tk {

namespace tree {
class Node;
class HostNode;
}  // namespace tree

using ControlId = std::int32_t;
using PictureBytes = std::span<const std::uint8_t>;  // rt::Bytes converts to it
struct Rect {
  std::int32_t left, top, right, bottom;
};

inline constexpr int kEventClick = 10244, kEventHidden = 10246, kEventShown = 10247,
                     kEventOpacity = 10261, kEventTransitionStart = 10263,
                     kEventTransitionEnd = 10264;
inline constexpr int kKindButton = 2, kKindLabel = 3, kKindImageBox = 4;

using EventRoutine = void (*)(ControlId self, int event, std::intptr_t a, std::intptr_t b);
using WindowClickRoutine = void (*)(HWND window, ControlId element, int keyFlags,
                                    std::intptr_t position, int kind);

// The toolkit's own edit commands, which Initialize fills in.
class ContextMenu {
 public:
  std::vector<rt::Text> items;
};
// Chooses the default font ("宋体" at 12 px, or the Song/Ming family standing in for it) and fills
// the menu. Call once on the main thread before the first host is attached.
void Initialize(ContextMenu& menu);

// Where an element is created: directly on a host window, or inside another element (still placed
// in window coordinates).
class Parent {
 public:
  Parent(HWND window);        // NOLINT: a window is a parent as it stands
  Parent(ControlId element);  // NOLINT: so is an element's identity
  HWND window() const { return window_; }
  ControlId element() const { return element_; }

 private:
  HWND window_ = nullptr;
  ControlId element_ = 0;
};

class Host {  // default-constructible before any window exists
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  // Makes `window` a toolkit host. False when it is no window or already a host. The caption
  // mask, window alpha and sizing flag are ignored on purpose: the host is borderless, opaque to
  // the window system and never resized.
  bool AttachHost(HWND window, PictureBytes background, std::uint32_t colour, int captionMask,
                  int windowAlpha, int frameStyle, bool resizable, bool dragByBackground,
                  const Rect* nineGridCentre);
  // The routine called after a click on any element of the host (after the element's own routine).
  void SetClickHandler(WindowClickRoutine routine);
  HWND window() const;

 private:
  std::shared_ptr<tree::HostNode> state_;
};

class Element {  // default-constructible before any window exists; lives for the whole run
 public:
  Element();
  virtual ~Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;
  bool SetVisible();              // only reports
  bool SetVisible(bool visible);  // returns the visibility
  void SetInteractive(bool interactive);
  int SetOpacity(int alpha, bool redraw = true);
  int ControlLeft() const;
  ControlId ControlIdentity() const;
  rt::Text SetTooltip(const rt::Text& text, bool apply = true);  // returns a copy
  void BindEvent(int eventCode, EventRoutine routine);

 protected:
  std::shared_ptr<tree::Node> node_;
};

struct ImageBoxOptions {
  bool animate = false;
  std::uint32_t fill = 0;
  bool repairZeroDelays = false;
  int drawMode = 1;
  std::optional<Rect> nineGrid;
  int border = 0;  // ignored on purpose: no element has a border
  bool visible = true;
};
class ImageBox : public Element {
 public:
  ControlId Create(Parent parent, int x, int y, int width, int height, PictureBytes picture,
                   const ImageBoxOptions& options = {});
  rt::Bytes SetImage();  // only returns a copy of the bytes last received
  rt::Bytes SetImage(PictureBytes picture, int effect = -1, int steps = 5, int interval = 60,
                     bool redraw = true);
  // The same with bytes the caller hands over: the box keeps them rather than a copy of its own.
  rt::Bytes SetImage(rt::Bytes&& picture, int effect = -1, int steps = 5, int interval = 60,
                     bool redraw = true);
};

struct LabelOptions {
  std::optional<std::uint32_t> colour;
  std::optional<rt::Text> font;
  std::optional<int> size;
  std::optional<int> style;
  std::optional<int> alignment;
  int border = 0;  // ignored on purpose: no element has a border
  bool visible = true;
};
class Label : public Element {
 public:
  ControlId Create(Parent parent, int x, int y, int width, int height, const rt::Text& text,
                   const LabelOptions& options = {});
};

struct ButtonOptions {
  std::optional<rt::Text> text;
  bool visible = true;
};
class Button : public Element {
 public:
  ControlId Create(Parent parent, int x, int y, int width, int height,
                   const ButtonOptions& options = {});
  void SetButtonImages(PictureBytes normal, PictureBytes hover, PictureBytes pressed,
                       std::optional<PictureBytes> disabled = std::nullopt);
};

}  // namespace tk
