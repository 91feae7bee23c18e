#include <algorithm>
#include <array>

#include "platform/runtime/runtime.h"
#include "platform/toolkit/compositor.h"
#include "platform/toolkit/draw.h"
#include "platform/toolkit/input.h"

namespace tk {
namespace {

using detail::Node;
using detail::Picture;
using detail::PicturePtr;

// Runs `change` on the element's window thread: at once on that thread, else handed over and
// waited for. Nothing runs for an element never created, a window that is gone, or a calling
// thread that has been asked to stop; then the answer is false. `change` owns what it uses,
// since a stopped caller may return before the window thread gets to it.
bool OnWindowThread(const std::shared_ptr<Node>& node, std::function<void()> change) {
  if (!node || !node->window || rt::ThreadStopRequested()) return false;
  return win::RunOnWindowThread(node->window, change);
}

// Where a new element goes: the window's list or its parent's children.
struct Placement {
  std::shared_ptr<detail::HostState> host;
  Node* parent = nullptr;
};
Placement Place(const Parent& parent) {
  Placement place;
  if (parent.element()) {
    auto node = detail::FindNode(parent.element());
    // An unknown parent id gives an empty placement; MakeNode then returns null and Create answers
    // 0.
    if (!node) return {};
    place.parent = node.get();
    place.host = detail::FindHost(node->window);
  } else {
    place.host = detail::FindHost(parent.window());
  }
  return place;
}

// The node returned here has no id and is in no list, so painting and hit testing can't reach it
// until Attach. Negative sizes become 0.
std::shared_ptr<Node> MakeNode(const Parent& parent, int kind, int x, int y, int width, int height,
                               bool visible, Placement& place) {
  place = Place(parent);
  if (!place.host) return nullptr;
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->window = place.host->window;
  node->parent = place.parent;
  node->x = x;
  node->y = y;
  node->width = std::max(0, width);
  node->height = std::max(0, height);
  node->visible = visible;
  return node;
}

// Appending puts the element on top of its siblings for the mouse, because hit testing walks the
// list from the back.
ControlId Attach(const std::shared_ptr<Node>& node, Placement& place) {
  const ControlId id = detail::RegisterNode(node);
  place.host->ListOf(place.parent).push_back(node);
  detail::Invalidate(*place.host);
  return id;
}

// A decoded picture handed from the calling thread to the window thread. What the box held
// before comes back in `released`, so that the caller frees it on its own thread.
struct PictureChange {
  rt::Bytes bytes;
  PicturePtr picture;
  PicturePtr released;
};

// Runs on the window thread. An effect of -1 means an immediate swap; other values hand the old
// picture to a transition. Without `redraw` neither happens: the picture is replaced, but no
// repaint is requested and a running transition is left alone.
void ApplyPicture(Node& box, PictureChange& change, int effect, int steps, int interval,
                  bool redraw) {
  // This must come before the flag is cleared and the bytes are replaced, while both still
  // describe the old picture.
  if (effect != -1) detail::DecodeIfLater(box);  // the old picture slides out
  box.decodeLater = false;
  PicturePtr old = std::move(box.picture);
  const int oldFrame = box.frame;
  detail::StopAnimation(box);
  box.bytes = std::move(change.bytes);
  box.picture = std::move(change.picture);
  // The kept stretch belongs to the old picture, and a later picture could be allocated at the
  // same address and match it by mistake.
  box.DropScaled();
  if (redraw) {
    if (effect != -1) {
      detail::RequestTransition(box, effect, steps, interval, old, oldFrame);
    } else {
      // Replacing the picture at once ends whatever transition was under way.
      detail::EndTransition(box, true);
      // A transition that was requested but hadn't begun is cancelled as well, and its hold on the
      // old picture is given up.
      box.transition.pending = false;
      box.transition.oldPicture.reset();
    }
    detail::Invalidate(box);
  }
  detail::StartAnimation(box);
  change.released = std::move(old);
}

// The box keeps `bytes` as its one copy and the caller gets another. Decoding stays on the
// calling thread; the window thread only swaps the result in.
rt::Bytes ReplacePicture(std::shared_ptr<Node> node, rt::Bytes bytes, int effect, int steps,
                         int interval, bool redraw) {
  auto change = std::make_shared<PictureChange>();
  change->picture = Picture::Decode(bytes, node->repairZeroDelays);
  rt::Bytes copy = bytes;
  change->bytes = std::move(bytes);
  if (!OnWindowThread(node, [node, change, effect, steps, interval, redraw] {
        ApplyPicture(*node, *change, effect, steps, interval, redraw);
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

Element::Element() = default;
Element::~Element() = default;

bool Element::SetVisible() {
  // The cell is shared with the closure instead of living on the stack, since a caller told to
  // stop may return before the closure writes to it.
  auto visible = std::make_shared<bool>(false);
  auto node = node_;
  if (!OnWindowThread(node, [node, visible] { *visible = node->visible; })) return false;
  return *visible;
}

bool Element::SetVisible(bool visible) {
  auto result = std::make_shared<bool>(false);
  auto node = node_;
  const bool ran = OnWindowThread(node, [node, visible, result] {
    // Setting the visibility the element already has raises no event and causes no repaint.
    if (node->visible != visible) {
      node->visible = visible;
      // Capture and hover are released before the event goes out, for elements nested inside this
      // one too.
      if (!visible) {
        if (auto host = detail::FindHost(node->window)) detail::ForgetHidden(*host, *node);
      }
      detail::Invalidate(*node);
      // The result is read after the routine has run, so a routine that flips the visibility back
      // decides what the caller gets.
      detail::RaiseEvent(*node, visible ? kEventShown : kEventHidden);
    }
    *result = node->visible;
  });
  return ran && *result;
}

void Element::SetInteractive(bool interactive) {
  auto node = node_;
  OnWindowThread(node, [node, interactive] {
    node->interactive = interactive;
    // A press already held on the element must not turn into a click at release. With the focus
    // cleared, the next Tab starts again from an end of the order.
    if (!interactive) {
      if (auto host = detail::FindHost(node->window)) {
        if (host->captured == node.get()) host->captured = nullptr;
        if (host->focus == node.get()) host->focus = nullptr;
      }
    }
  });
}

int Element::SetOpacity(int alpha, bool redraw) {
  auto result = std::make_shared<int>(0);
  auto node = node_;
  const bool ran = OnWindowThread(node, [node, alpha, redraw, result] {
    // The event and the result carry the clamped value: 300 is stored and reported as 255. The
    // event is raised even when `redraw` is false.
    node->opacity = std::clamp(alpha, 0, 255);
    detail::RaiseEvent(*node, kEventOpacity, node->opacity);
    if (redraw) detail::Invalidate(*node);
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
    auto host = detail::FindHost(node->window);
    // A tooltip already on screen is replaced at once, or just hidden when the new text is empty.
    // Otherwise the hover timer picks up the new text when it next fires.
    if (apply && host && host->hover == node.get() && !host->tooltipShown.empty()) {
      detail::HideTooltip(*host);
      if (!text.empty()) detail::ShowTooltip(*host);
    }
  });
  return text;
}

void Element::BindEvent(int eventCode, EventRoutine routine) {
  auto node = node_;
  // An event code holds one routine, so binding again replaces the earlier one.
  OnWindowThread(node, [node, eventCode, routine] { node->routines[eventCode] = routine; });
}

ControlId ImageBox::Create(Parent parent, int x, int y, int width, int height,
                           PictureBytes picture, const ImageBoxOptions& options) {
  Placement place;
  auto node = MakeNode(parent, kKindImageBox, x, y, width, height, options.visible, place);
  if (!node) return 0;
  node->bytes.assign(picture.begin(), picture.end());
  node->repairZeroDelays = options.repairZeroDelays;
  // A box created hidden keeps its encoded bytes and puts decoding off; the flag stays clear when
  // there is nothing to decode.
  if (options.visible) {
    node->picture = Picture::Decode(picture, options.repairZeroDelays);
  } else {
    node->decodeLater = !picture.empty();
  }
  node->drawMode = options.drawMode;
  node->fill = options.fill;
  node->nineGrid = options.nineGrid;
  node->animate = options.animate;
  node_ = node;
  const ControlId id = Attach(node, place);
  // Timer identifiers are built from the node's id, which Attach assigns, so the animation has to
  // start after it.
  detail::StartAnimation(*node);
  return id;
}

rt::Bytes ImageBox::SetImage() {
  auto copy = std::make_shared<rt::Bytes>();
  auto node = node_;
  if (!OnWindowThread(node, [node, copy] { *copy = node->bytes; })) return {};
  return std::move(*copy);
}

rt::Bytes ImageBox::SetImage(PictureBytes picture, int effect, int steps, int interval,
                             bool redraw) {
  if (!node_ || rt::ThreadStopRequested()) return {};
  return ReplacePicture(node_, rt::Bytes(picture.begin(), picture.end()), effect, steps, interval,
                        redraw);
}

rt::Bytes ImageBox::SetImage(rt::Bytes&& picture, int effect, int steps, int interval,
                             bool redraw) {
  if (!node_ || rt::ThreadStopRequested()) return {};
  return ReplacePicture(node_, std::move(picture), effect, steps, interval, redraw);
}

ControlId Label::Create(Parent parent, int x, int y, int width, int height, const rt::Text& text,
                        const LabelOptions& options) {
  Placement place;
  auto node = MakeNode(parent, kKindLabel, x, y, width, height, options.visible, place);
  if (!node) return 0;
  node->text = text;
  node->colour = options.colour.value_or(DefaultArgb(0, 210));
  // The family is looked up when the text is first drawn: fontconfig may still be reading its
  // configuration now, and a hidden label may never be drawn at all.
  node->font.asked = options.font.value_or(rt::Text());
  node->font.size = options.size.value_or(12);
  node->font.style = options.style.value_or(0);
  node->alignment = options.alignment.value_or(0);
  node_ = node;
  return Attach(node, place);
}

ControlId Button::Create(Parent parent, int x, int y, int width, int height,
                         const ButtonOptions& options) {
  Placement place;
  auto node = MakeNode(parent, kKindButton, x, y, width, height, options.visible, place);
  if (!node) return 0;
  node->text = options.text.value_or(rt::Text());
  node->colour = DefaultArgb(0);
  node->alignment = 1;
  node_ = node;
  return Attach(node, place);
}

void Button::SetButtonImages(PictureBytes normal, PictureBytes hover, PictureBytes pressed,
                             std::optional<PictureBytes> disabled) {
  auto node = node_;
  if (!node || rt::ThreadStopRequested()) return;
  // Each picture is decoded when its state is first drawn: most buttons are never pressed, and
  // a hidden one is never drawn at all.
  auto bytes = std::make_shared<std::array<std::vector<std::uint8_t>, 4>>();
  (*bytes)[0].assign(normal.begin(), normal.end());
  (*bytes)[1].assign(hover.begin(), hover.end());
  (*bytes)[2].assign(pressed.begin(), pressed.end());
  if (disabled) (*bytes)[3].assign(disabled->begin(), disabled->end());
  OnWindowThread(node, [node, bytes] {
    for (std::size_t i = 0; i < 4; ++i) {
      node->stateBytes[i] = std::move((*bytes)[i]);
      node->states[i].reset();
    }
    detail::Invalidate(*node);
  });
}

}  // namespace tk
