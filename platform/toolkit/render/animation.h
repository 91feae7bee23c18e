// Pictures of several frames cycling on a timer of the host window, for boxes with the animate
// flag.
#pragma once

#include "platform/toolkit/render/box_art.h"
#include "platform/toolkit/tree/image_box_node.h"

namespace tk::render {

void StartAnimation(const tree::ImageBoxNode& box, BoxArt& art);
// Back to the first frame, with the timer stopped.
void StopAnimation(const tree::ImageBoxNode& box, BoxArt& art);

}  // namespace tk::render
