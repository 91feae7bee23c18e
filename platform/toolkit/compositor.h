// Turns a host's element tree into one ARGB frame of its window.
#pragma once

#include <vector>

#include "platform/toolkit/node.h"

namespace tk::detail {

// Composites the whole window into host.canvas. Transitions waiting for their box's next paint
// start here; their boxes are returned so the caller can raise their start events once the frame
// is done. False when the window has no surface.
bool Composite(HostState& host, std::vector<Node*>& started);

// Transitions and animations, run by timers on the host window's thread.
void RequestTransition(Node& box, int effect, int steps, int interval, PicturePtr old, int oldFrame);
void BeginTransition(Node& box);
void EndTransition(Node& box, bool raiseEnd);
void AdvanceTransition(Node& box);  // one tick
void StartAnimation(Node& box);
void StopAnimation(Node& box);
// Decodes the picture a box was created with, when that was put off (Node::decodeLater).
void DecodeIfLater(Node& box);
void DrawTransitionFrame(cairo_t* cr, Node& box);

// Timer identifiers on the host window. The program sets timers of its own on the same window,
// so the toolkit's carry a tag in their high bits that no ordinary identifier has.
inline constexpr UINT_PTR kToolkitTimerTag = UINT_PTR{0x544B} << 48;
inline constexpr UINT_PTR kTooltipTimer = kToolkitTimerTag;
inline UINT_PTR TransitionTimer(const Node& n) {
  return kToolkitTimerTag | static_cast<UINT_PTR>(n.id) << 2 | 1;
}
inline UINT_PTR AnimationTimer(const Node& n) {
  return kToolkitTimerTag | static_cast<UINT_PTR>(n.id) << 2 | 2;
}
inline ControlId TimerElement(UINT_PTR timer) {
  return static_cast<ControlId>((timer & ~kToolkitTimerTag) >> 2);
}

}  // namespace tk::detail
