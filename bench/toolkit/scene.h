// The window the toolkit benchmarks draw: the program's layout with pictures of the same sizes.
#pragma once

#include "platform/toolkit/toolkit.h"

namespace bench_scene {

struct Scene {
  tk::Host host;
  tk::ImageBox background, photo, corner;
  tk::Label labels[4];
  tk::Button buttons[2];
  rt::Bytes photoPicture;  // 350 by 350, as a download would bring
  rt::Bytes otherPhoto;
};

// Builds the scene on `window` (which has a surface of 450 by 450).
void Build(Scene& scene, HWND window);

}  // namespace bench_scene
