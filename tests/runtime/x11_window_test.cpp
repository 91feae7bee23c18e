// The start-up window on a real X server (Xvfb, no window manager): the message loop sleeps on
// the connection beside the queue while other threads post to it, key presses and clicks arrive
// as the window's messages, frames reach the screen, and the smaller icons keep the picture.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/window.h"
#include "platform/runtime/window/icon_scale.h"
#include "platform/win/window.h"
#include "tests/support/x_session.h"

namespace {

using xtest::XSession;

struct Seen {
  std::atomic<int> posted{0}, keysTab{0}, presses{0}, releases{0};
};
Seen g_seen;
WNDPROC g_runtimeProc = nullptr;
constexpr UINT kPing = WM_USER + 7;

LRESULT Recorder(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kPing) ++g_seen.posted;
  if (msg == WM_KEYDOWN && wParam == static_cast<WPARAM>(VK_TAB)) ++g_seen.keysTab;
  if (msg == WM_LBUTTONDOWN) ++g_seen.presses;
  if (msg == WM_LBUTTONUP) ++g_seen.releases;
  return CallWindowProcW(g_runtimeProc, hwnd, msg, wParam, lParam);
}

void OnCreate() { g_runtimeProc = SetWindowProcedure(rt::StartupWindow(), Recorder); }

// A frame of one colour, so that a screenshot tells it arrived.
void PresentColour(HWND hwnd, std::uint32_t argb) {
  std::vector<std::uint32_t> frame(450 * 450, argb);
  win::GetWindowSurface(hwnd)->Present(frame.data(), 450, 450);
}

TEST(X11Window, LoopServesPostsKeysAndClicksAndEndsOnClose) {
  XSession x(800, 600, false);
  ASSERT_TRUE(x.ok());
  setenv("DISPLAY", x.display().c_str(), 1);

  rt::WindowTemplate t;
  t.title = "X11 window test";
  t.icon48.assign(48 * 48, 0xFFC00000u);
  t.onCreate = OnCreate;
  rt::CreateStartupWindow(t);
  HWND hwnd = rt::StartupWindow();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  PresentColour(hwnd, 0xFF2060A0u);

  // Four threads post while the loop sleeps on the X connection; then the outside world types
  // and clicks, and last of all Esc closes the window.
  std::vector<std::thread> posters;
  posters.reserve(4);
  for (int i = 0; i < 4; ++i) {
    posters.emplace_back([hwnd] {
      for (int n = 0; n < 200; ++n) PostMessageW(hwnd, kPing, 0, 0);
    });
  }
  std::string centre;  // the screen's pixel at the window's centre, once the clicks are in
  std::thread outside([&x, &centre] {
    x.Run("xdotool key Tab key Tab mousemove 400 300 click 1");
    for (int i = 0; i < 100 && g_seen.releases == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    centre = x.Run("import -window root -crop 1x1+400+300 -depth 8 txt:-");
    x.Run("xdotool key Escape");
  });
  EXPECT_EQ(rt::RunMessageLoop(), 0);
  outside.join();
  for (auto& p : posters) p.join();

  EXPECT_EQ(g_seen.posted, 800);
  EXPECT_EQ(g_seen.keysTab, 2) << "the window had the keyboard focus without a window manager";
  EXPECT_EQ(g_seen.presses, 1);
  EXPECT_EQ(g_seen.releases, 1);
  EXPECT_NE(centre.find("#2060A0"), std::string::npos) << "the frame on the screen: " << centre;
  EXPECT_EQ(rt::StartupWindow(), nullptr);
}

TEST(IconScale, KeepsColoursAndTransparency) {
  // Left half opaque red, right half fully transparent black.
  std::vector<std::uint32_t> icon(48 * 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) icon[y * 48 + x] = x < 24 ? 0xFFFF0000u : 0x00000000u;
  struct Case {
    int size, x, y;
    std::uint32_t expected;
  };
  for (const Case c : {Case{32, 0, 0, 0xFFFF0000u}, Case{32, 31, 31, 0u},
                       Case{16, 7, 5, 0xFFFF0000u}, Case{16, 8, 5, 0u}}) {
    const std::vector<std::uint32_t> small = rt::detail::ScaleIcon(icon, 48, c.size);
    ASSERT_EQ(small.size(), static_cast<std::size_t>(c.size * c.size));
    EXPECT_EQ(small[c.y * c.size + c.x], c.expected) << c.size << " at " << c.x << "," << c.y;
  }
  // Where red meets transparent, the colour stays red: only its alpha is halved.
  icon.assign(48 * 48, 0);
  for (int y = 0; y < 48; ++y) icon[y * 48] = 0xFFFF0000u;
  const std::uint32_t edge = rt::detail::ScaleIcon(icon, 48, 16)[0];
  EXPECT_EQ(edge & 0x00FFFFFFu, 0x00FF0000u);
  EXPECT_EQ(edge >> 24, 85u);
  EXPECT_TRUE(rt::detail::ScaleIcon(icon, 48, 64).empty());
  EXPECT_TRUE(rt::detail::ScaleIcon({}, 48, 16).empty());
}

}  // namespace
