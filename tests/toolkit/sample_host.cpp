// A small toolkit host in a real start-up window, for the tests on a virtual display and for a
// look at it on a screenshot: a nine-grid background, a picture, a label with a tooltip and a
// button. It reports its clicks and its end on standard output.
#include <cstdio>

#include "platform/runtime/runtime.h"
#include "platform/runtime/window.h"
#include "platform/toolkit/toolkit.h"
#include "platform/win/window.h"
#include "tests/toolkit/pictures.h"

namespace {

tk::Host g_host;
tk::ImageBox g_picture;
tk::Label g_title;
tk::Button g_button;

void OnWindowClick(HWND window, tk::ControlId element, int, std::intptr_t position, int kind) {
  // The button minimises, as the program's minimise button does.
  if (element == g_button.ControlIdentity()) ShowWindow(window, SW_SHOWMINIMIZED);
  std::printf("click %s kind %d at %d,%d\n",
              element == g_button.ControlIdentity() ? "button" : "picture", kind,
              static_cast<int>(position & 0xFFFF), static_cast<int>(position >> 16));
  std::fflush(stdout);
}

void Build() {
  using test_pictures::Png;
  HWND window = rt::StartupWindow();
  std::printf("created visible=%d\n", IsWindowVisible(window));
  const tk::Rect centre{8, 8, 24, 24};
  g_host.AttachHost(window,
                    Png(32, 32,
                        [](int x, int y) {
                          const bool edge = x < 8 || y < 8 || x >= 24 || y >= 24;
                          return edge ? 0xFFC0392Bu : 0xFFFDF5E6u;
                        }),
                    0xFF8800, 0, -1, 1, false, true, &centre);
  tk::ImageBoxOptions options;
  options.drawMode = 2;
  g_picture.Create(
      window, 50, 50, 350, 350,
      Png(176, 176,
          [](int x, int y) { return ((x / 22 + y / 22) % 2) ? 0xFFD4AF37u : 0xFFB22222u; }),
      options);
  g_picture.SetTooltip("picture");
  tk::LabelOptions label;
  label.colour = 0xFE808080;  // grey at alpha 254, as the program makes its colours
  g_title.Create(window, 27, 7, 300, 25, "Quillo-AR Tamsel 2023", label);
  g_button.Create(window, 419, 1, 30, 27);
  g_button.SetButtonImages(test_pictures::SolidPng(30, 27, 0xFF555555),
                           test_pictures::SolidPng(30, 27, 0xFFE81123),
                           test_pictures::SolidPng(30, 27, 0xFF8B0A14));
  g_host.SetClickHandler(OnWindowClick);
}

void Destroyed() {
  std::printf("destroyed visible=%d\n", IsWindowVisible(rt::StartupWindow()));
  std::fflush(stdout);
}

}  // namespace

int main() {
  rt::StartRuntime();
  tk::ContextMenu menu;
  tk::Initialize(menu);
  rt::WindowTemplate t;
  t.title = "Quillo-AR Tamsel";
  t.icon48.assign(48 * 48, 0xFFC0392B);
  t.onCreate = Build;
  t.onDestroy = Destroyed;
  rt::CreateStartupWindow(t);
  std::printf("shown visible=%d\n", IsWindowVisible(rt::StartupWindow()));
  std::fflush(stdout);
  const int result = rt::RunMessageLoop();
  std::printf("loop ended\n");
  return result;
}
