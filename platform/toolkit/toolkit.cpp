// The toolkit's operations as the program calls them: each builds or changes the element tree on
// the host window's thread, and hands pictures to the host's renderer.
#include "platform/toolkit/toolkit.h"

#include <algorithm>
#include <array>

#include "platform/runtime/runtime.h"
#include "platform/toolkit/render/fonts.h"
#include "platform/toolkit/render/picture.h"
#include "platform/toolkit/render/renderer.h"
#include "platform/toolkit/tree/button_node.h"
#include "platform/toolkit/tree/colour.h"
#include "platform/toolkit/tree/host_node.h"
#include "platform/toolkit/tree/image_box_node.h"
#include "platform/toolkit/tree/input.h"
#include "platform/toolkit/tree/label_node.h"
#include "platform/toolkit/tree/registry.h"
#include "platform/toolkit/tree/tooltip.h"

namespace tk {
namespace {

using render::Picture;
using render::PicturePtr;

// Runs `change` on the element's window thread: at once on that thread, else handed over and
// waited for. Nothing runs for an element never created, a window that is gone, or a calling
// thread that has been asked to stop; then the answer is false. What `change` uses it must own
// (the window thread runs a copy of it), since a stopped caller may return before the window
// thread gets to it.
bool OnWindowThread(const std::shared_ptr<tree::Node>& node, const std::function<void()>& change) {
  if (!node || !node->window || rt::ThreadStopRequested()) return false;
  return win::RunOnWindowThread(node->window, change);
}

// A pointer position as click routines are given it: x + y * 65536.
std::intptr_t Position(const tree::Click& click) {
  return click.byMouse
             ? static_cast<std::intptr_t>(click.x) + static_cast<std::intptr_t>(click.y) * 65536
             : 0;
}

// The event words that the program binds become the tree's typed callbacks; a word that the
// element never raises binds nothing.
void Bind(tree::Node& node, int event, EventRoutine routine) {
  const ControlId id = node.id;
  auto call = [routine, id, event](std::intptr_t a, std::intptr_t b) {
    if (routine) routine(id, event, a, b);
  };
  auto plain = [call] { call(0, 0); };
  auto* box = dynamic_cast<tree::ImageBoxNode*>(&node);
  switch (event) {
    case kEventClick:
      node.onClick = [call, id](const tree::Click& click) {
        call(click.byMouse ? id : 0, Position(click));
      };
      break;
    case kEventShown:
      node.onShown = plain;
      break;
    case kEventHidden:
      node.onHidden = plain;
      break;
    case kEventOpacity:
      node.onOpacity = [call](int opacity) { call(opacity, 0); };
      break;
    case kEventTransitionStart:
      if (box) box->onTransitionStart = plain;
      break;
    case kEventTransitionEnd:
      if (box) box->onTransitionEnd = plain;
      break;
    default:
      break;
  }
}

// Where a new element goes: the window's list or its parent's children.
struct Placement {
  std::shared_ptr<tree::HostNode> host;
  tree::Node* parent = nullptr;
};
Placement Place(const Parent& parent) {
  Placement place;
  if (parent.element()) {
    auto node = tree::FindNode(parent.element());
    if (!node) return {};
    place.parent = node.get();
    place.host = tree::FindHost(node->window);
  } else {
    place.host = tree::FindHost(parent.window());
  }
  return place;
}

template <class T>
std::shared_ptr<T> MakeNode(const Parent& parent, int x, int y, int width, int height, bool visible,
                            Placement& place) {
  place = Place(parent);
  if (!place.host) return nullptr;
  auto node = std::make_shared<T>();
  node->window = place.host->window;
  node->parent = place.parent;
  node->x = x;
  node->y = y;
  node->width = std::max(0, width);
  node->height = std::max(0, height);
  node->visible = visible;
  return node;
}

// A decoded picture handed from the calling thread to the window thread. What the box held
// before comes back in `released`, so that the caller frees it on its own thread.
struct PictureChange {
  rt::Bytes bytes;
  PicturePtr picture;
  PicturePtr released;
};

}  // namespace

void Initialize(ContextMenu& menu) {
  render::ChooseDefaultFont();
  // 撤销, 剪切, 复制, 粘贴, 删除, 全选: undo, cut, copy, paste, delete, select all.
  menu.items = {"\xB3\xB7\xCF\xFA", "\xBC\xF4\xC7\xD0", "\xB8\xB4\xD6\xC6",
                "\xD5\xB3\xCC\xF9", "\xC9\xBE\xB3\xFD", "\xC8\xAB\xD1\xA1"};
}

Parent::Parent(HWND window) : window_(window) {}

Parent::Parent(ControlId element) : element_(element) {
  if (auto node = tree::FindNode(element)) window_ = node->window;
}

Host::Host() = default;
Host::~Host() = default;

bool Host::AttachHost(HWND window, PictureBytes background, std::uint32_t colour, int captionMask,
                      int windowAlpha, int frameStyle, bool resizable, bool dragByBackground,
                      const Rect* nineGridCentre) {
  // Ignored on purpose (see toolkit.h): the host is borderless and never layered or resized.
  (void)captionMask;
  (void)windowAlpha;
  (void)resizable;
  if (state_) return false;
  auto host = tree::AttachHost(window, dragByBackground);
  if (!host) return false;
  render::Backdrop backdrop;
  backdrop.picture = Picture::Decode(background);
  if (nineGridCentre) backdrop.centre = *nineGridCentre;
  backdrop.colour = colour;
  backdrop.frameStyle = frameStyle;
  host->painter = std::make_unique<render::Renderer>(*host, std::move(backdrop));
  state_ = host;
  return true;
}

void Host::SetClickHandler(WindowClickRoutine routine) {
  if (!state_) return;
  if (!routine) {
    state_->onElementClick = nullptr;
    return;
  }
  state_->onElementClick = [routine](tree::Node& element, const tree::Click& click) {
    routine(element.window, element.id, click.keyFlags, Position(click), element.kind);
  };
}

HWND Host::window() const { return state_ ? state_->window : nullptr; }

Element::Element() = default;
Element::~Element() = default;

bool Element::SetVisible() {
  auto visible = std::make_shared<bool>(false);
  auto node = node_;
  if (!OnWindowThread(node, [node, visible] { *visible = node->visible; })) return false;
  return *visible;
}

bool Element::SetVisible(bool visible) {
  auto result = std::make_shared<bool>(false);
  auto node = node_;
  const bool ran = OnWindowThread(node, [node, visible, result] {
    if (node->visible != visible) {
      node->visible = visible;
      if (!visible) {
        if (auto host = tree::FindHost(node->window)) tree::ForgetHidden(*host, *node);
      }
      tree::Invalidate(*node);
      tree::Raise(visible ? node->onShown : node->onHidden);
    }
    *result = node->visible;
  });
  return ran && *result;
}

void Element::SetInteractive(bool interactive) {
  auto node = node_;
  OnWindowThread(node, [node, interactive] {
    node->interactive = interactive;
    if (!interactive) {
      if (auto host = tree::FindHost(node->window)) tree::ForgetPassive(*host, *node);
    }
  });
}

int Element::SetOpacity(int alpha, bool redraw) {
  auto result = std::make_shared<int>(0);
  auto node = node_;
  const bool ran = OnWindowThread(node, [node, alpha, redraw, result] {
    node->opacity = std::clamp(alpha, 0, 255);
    tree::Raise(node->onOpacity, node->opacity);
    if (redraw) tree::Invalidate(*node);
    *result = node->opacity;
  });
  return ran ? *result : 0;
}

// The position never changes after creation, so it is read without the window thread.
int Element::ControlLeft() const { return node_ ? node_->x : 0; }

ControlId Element::ControlIdentity() const { return node_ ? node_->id : 0; }

rt::Text Element::SetTooltip(const rt::Text& text, bool apply) {
  auto node = node_;
  OnWindowThread(node, [node, text, apply] {
    node->tooltip = text;
    if (auto host = tree::FindHost(node->window)) tree::TooltipChanged(*host, *node, apply);
  });
  return text;
}

void Element::BindEvent(int eventCode, EventRoutine routine) {
  auto node = node_;
  OnWindowThread(node, [node, eventCode, routine] { Bind(*node, eventCode, routine); });
}

ControlId ImageBox::Create(Parent parent, int x, int y, int width, int height, PictureBytes picture,
                           const ImageBoxOptions& options) {
  Placement place;
  auto node = MakeNode<tree::ImageBoxNode>(parent, x, y, width, height, options.visible, place);
  if (!node) return 0;
  node->bytes.assign(picture.begin(), picture.end());
  node->repairZeroDelays = options.repairZeroDelays;
  node->drawMode = options.drawMode;
  node->fill = options.fill;
  node->nineGrid = options.nineGrid;
  node->animate = options.animate;
  // A hidden box decodes its picture only when it is first drawn.
  PicturePtr decoded =
      options.visible ? Picture::Decode(picture, options.repairZeroDelays) : nullptr;
  node_ = node;
  const ControlId id = place.host->Add(node);
  if (auto* renderer = render::RendererOf(node->window))
    renderer->AddBox(*node, std::move(decoded), !options.visible && !picture.empty());
  return id;
}

rt::Bytes ImageBox::SetImage() {
  auto copy = std::make_shared<rt::Bytes>();
  auto box = std::static_pointer_cast<tree::ImageBoxNode>(node_);
  if (!OnWindowThread(box, [box, copy] { *copy = box->bytes; })) return {};
  return std::move(*copy);
}

namespace {

// The box keeps `bytes` as its one copy and the caller gets another. Decoding stays on the
// calling thread; the window thread only swaps the result in.
rt::Bytes ReplacePicture(const std::shared_ptr<tree::ImageBoxNode>& box, rt::Bytes bytes,
                         int effect, int steps, int interval, bool redraw) {
  auto change = std::make_shared<PictureChange>();
  change->picture = Picture::Decode(bytes, box->repairZeroDelays);
  rt::Bytes copy = bytes;
  change->bytes = std::move(bytes);
  if (!OnWindowThread(box, [box, change, effect, steps, interval, redraw] {
        // The bytes are replaced only after the renderer has swapped the pictures: a box whose
        // first picture was put off decodes it from the old bytes, to slide it out.
        if (auto* renderer = render::RendererOf(box->window))
          change->released = renderer->ReplacePicture(*box, std::move(change->picture), effect,
                                                      steps, interval, redraw);
        box->bytes = std::move(change->bytes);
      })) {
    return {};
  }
  // The replaced picture is freed here, not on the window thread.
  PicturePtr released = std::move(change->released);
  change.reset();
  released.reset();
  return copy;
}

}  // namespace

rt::Bytes ImageBox::SetImage(PictureBytes picture, int effect, int steps, int interval,
                             bool redraw) {
  auto box = std::static_pointer_cast<tree::ImageBoxNode>(node_);
  if (!box || rt::ThreadStopRequested()) return {};
  return ReplacePicture(box, rt::Bytes(picture.begin(), picture.end()), effect, steps, interval,
                        redraw);
}

rt::Bytes ImageBox::SetImage(rt::Bytes&& picture, int effect, int steps, int interval,
                             bool redraw) {
  auto box = std::static_pointer_cast<tree::ImageBoxNode>(node_);
  if (!box || rt::ThreadStopRequested()) return {};
  return ReplacePicture(box, std::move(picture), effect, steps, interval, redraw);
}

ControlId Label::Create(Parent parent, int x, int y, int width, int height, const rt::Text& text,
                        const LabelOptions& options) {
  Placement place;
  auto node = MakeNode<tree::LabelNode>(parent, x, y, width, height, options.visible, place);
  if (!node) return 0;
  node->look.text = text;
  node->look.colour = options.colour.value_or(tree::ArgbOf(0, 210));
  node->look.font = options.font.value_or(rt::Text());
  node->look.size = options.size.value_or(12);
  node->look.style = options.style.value_or(0);
  node->look.alignment = options.alignment.value_or(0);
  node_ = node;
  return place.host->Add(node);
}

ControlId Button::Create(Parent parent, int x, int y, int width, int height,
                         const ButtonOptions& options) {
  Placement place;
  auto node = MakeNode<tree::ButtonNode>(parent, x, y, width, height, options.visible, place);
  if (!node) return 0;
  node->look.text = options.text.value_or(rt::Text());
  node->look.colour = tree::ArgbOf(0);
  node->look.alignment = 1;
  node_ = node;
  return place.host->Add(node);
}

void Button::SetButtonImages(PictureBytes normal, PictureBytes hover, PictureBytes pressed,
                             std::optional<PictureBytes> disabled) {
  auto node = node_;
  if (!node || rt::ThreadStopRequested()) return;
  auto bytes = std::make_shared<render::ButtonArt::StateBytes>();
  (*bytes)[0].assign(normal.begin(), normal.end());
  (*bytes)[1].assign(hover.begin(), hover.end());
  (*bytes)[2].assign(pressed.begin(), pressed.end());
  if (disabled) (*bytes)[3].assign(disabled->begin(), disabled->end());
  OnWindowThread(node, [node, bytes] {
    if (auto* renderer = render::RendererOf(node->window))
      renderer->Button(node->id).SetImages(std::move(*bytes));
    tree::Invalidate(*node);
  });
}

}  // namespace tk
