// Timer identifiers on a host window. The program sets timers of its own on the same window, so
// the toolkit's carry a tag in their high bits that no ordinary identifier has; an element's
// timers carry its identity.
#pragma once

#include "platform/toolkit/toolkit.h"

namespace tk::tree {

inline constexpr UINT_PTR kToolkitTimerTag = UINT_PTR{0x544B} << 48;
inline constexpr UINT_PTR kTooltipTimer = kToolkitTimerTag;
inline constexpr UINT_PTR TransitionTimer(ControlId element) {
  return kToolkitTimerTag | static_cast<UINT_PTR>(element) << 2 | 1;
}
inline constexpr UINT_PTR AnimationTimer(ControlId element) {
  return kToolkitTimerTag | static_cast<UINT_PTR>(element) << 2 | 2;
}
inline constexpr ControlId TimerElement(UINT_PTR timer) {
  return static_cast<ControlId>((timer & ~kToolkitTimerTag) >> 2);
}

}  // namespace tk::tree
