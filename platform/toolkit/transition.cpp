/*
 * Runs a box's picture transitions and frame animation from window timers. RequestTransition only
 * records what is wanted; BeginTransition then takes a snapshot of the old picture and starts a
 * timer, whose ticks pass through AdvanceTransition until EndTransition stops it. Frame animation
 * has a timer of its own, set again at each frame with that frame's delay. Both timer callbacks
 * look the box up from the timer identifier, so a tick that finds no box does nothing.
 */
#include <algorithm>

#include "platform/toolkit/compositor.h"
#include "platform/toolkit/draw.h"

namespace tk::detail {
namespace {

void OnTransitionTimer(HWND, UINT, UINT_PTR id, DWORD) {
  if (auto node = FindNode(TimerElement(id))) AdvanceTransition(*node);
}

void OnAnimationTimer(HWND, UINT, UINT_PTR id, DWORD) {
  auto node = FindNode(TimerElement(id));
  if (!node || !node->picture || !node->picture->animated()) return;
  Node& box = *node;
  const auto& frames = box.picture->frames();
  box.frame = (box.frame + 1) % static_cast<int>(frames.size());
  SetTimer(box.window, AnimationTimer(box),
           static_cast<UINT>(std::max(10, frames[static_cast<std::size_t>(box.frame)].delayMs)),
           OnAnimationTimer);
  // The frame counter moves on even while the box is hidden or in transition; only the redraw is
  // left out.
  if (ShownInTree(box) && !box.transition.running) Invalidate(box);
}

}  // namespace

void RequestTransition(Node& box, int effect, int steps, int interval, PicturePtr old,
                       int oldFrame) {
  Transition& tr = box.transition;
  // A transition still running ends before the next one, which starts from the picture that the
  // running one brought in.
  if (tr.running) EndTransition(box, true);
  // Requests made before BeginTransition runs are merged: the first old picture stays, while
  // effect, steps and interval come from the last.
  if (!tr.pending) {
    tr.oldPicture = std::move(old);
    tr.oldFrame = oldFrame;
  }
  tr.pending = true;
  tr.effect = effect;
  tr.steps = std::max(1, steps);
  tr.interval = std::max(1, interval);
}

void BeginTransition(Node& box) {
  Transition& tr = box.transition;
  tr.pending = false;
  tr.running = true;
  tr.tick = 0;
  if (tr.snapshot) cairo_surface_destroy(tr.snapshot);
  // Must come before the reset below, which gives up the old picture.
  tr.snapshot = SnapshotBox(box, tr.oldPicture.get(), tr.oldFrame);
  tr.oldPicture.reset();
  SetTimer(box.window, TransitionTimer(box), static_cast<UINT>(tr.interval), OnTransitionTimer);
}

void EndTransition(Node& box, bool raiseEnd) {
  Transition& tr = box.transition;
  if (!tr.running) return;
  KillTimer(box.window, TransitionTimer(box));
  tr.running = false;
  tr.tick = 0;
  if (tr.snapshot) cairo_surface_destroy(tr.snapshot);
  tr.snapshot = nullptr;
  Invalidate(box);
  if (raiseEnd) RaiseEvent(box, kEventTransitionEnd);
}

void AdvanceTransition(Node& box) {
  Transition& tr = box.transition;
  if (!tr.running) return;
  // With 3 steps, ticks 1 and 2 redraw and tick 3 ends the transition.
  if (++tr.tick >= tr.steps) {
    EndTransition(box, true);
    return;
  }
  Invalidate(box);
}

void StartAnimation(Node& box) {
  // Also puts the frame back to 0, which fits the delay of frames()[0] used below.
  StopAnimation(box);
  if (!box.animate || !box.picture || !box.picture->animated()) return;
  SetTimer(box.window, AnimationTimer(box),
           static_cast<UINT>(std::max(10, box.picture->frames()[0].delayMs)), OnAnimationTimer);
}

void DecodeIfLater(Node& box) {
  if (!box.decodeLater) return;
  box.decodeLater = false;
  box.picture = Picture::Decode(box.bytes, box.repairZeroDelays);
  StartAnimation(box);
}

void StopAnimation(Node& box) {
  KillTimer(box.window, AnimationTimer(box));
  box.frame = 0;
}

}  // namespace tk::detail
