#include "bench/toolkit/scene.h"

#include "tests/toolkit/pictures.h"

namespace bench_scene {
namespace {

// Pictures with detail everywhere, so that nothing compresses or scales trivially.
rt::Bytes Noise(int width, int height, std::uint32_t seed) {
  return test_pictures::Png(width, height, [seed](int x, int y) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^
                      static_cast<std::uint32_t>(y) * 19349663u ^ seed;
    h ^= h >> 13;
    return 0xFF000000u | (h & 0xFFFFFFu);
  });
}

}  // namespace

void Build(Scene& s, HWND window) {
  const tk::Rect centre{44, 69, 62, 92};
  s.host.AttachHost(window, Noise(154, 155, 1), 0xFF8800, 0, -1, 1, false, true, &centre);
  s.background.Create(window, 0, 34, 451, 382, Noise(266, 189, 2));
  tk::ImageBoxOptions centred;
  centred.drawMode = 2;
  s.photo.Create(window, 50, 50, 350, 350, Noise(176, 176, 3), centred);
  s.corner.Create(window, 0, 302, 125, 150, Noise(100, 120, 4));
  const char* texts[4] = {"Quillo-AR Tamsel 2023", "by:tarvel", "\xBF\xAA\xB8\xA3\xC6\xF8~",
                          "\xD5\xE2\xCA\xC7\xD2\xBB\xB8\xF6\xB2\xCA\xB5\xB0"};
  tk::LabelOptions options;
  options.colour = 0xFE808080;  // grey at alpha 254, as the program makes its colours
  for (int i = 0; i < 4; ++i)
    s.labels[i].Create(window, 27, 7 + 100 * i, 300, 25, texts[i], options);
  for (int i = 0; i < 2; ++i) {
    s.buttons[i].Create(window, 419 - 30 * i, 1, 30, 27);
    s.buttons[i].SetButtonImages(Noise(30, 27, 10u + i), Noise(30, 27, 20u + i),
                                 Noise(30, 27, 30u + i));
  }
  s.photoPicture = Noise(350, 350, 5);
  s.otherPhoto = Noise(350, 350, 6);
}

}  // namespace bench_scene
