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
void DrawTransitionFrame(cairo_t* cr, Node& box);

// Timer identifiers on the host window.
inline constexpr UINT_PTR kTooltipTimer = 1;
inline UINT_PTR TransitionTimer(const Node& n) { return static_cast<UINT_PTR>(n.id) * 4 + 1; }
inline UINT_PTR AnimationTimer(const Node& n) { return static_cast<UINT_PTR>(n.id) * 4 + 2; }

}  // namespace tk::detail
