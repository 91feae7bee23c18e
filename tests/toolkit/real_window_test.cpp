// The start-up window on a real (virtual) display with a window manager: where it opens, what
// the window manager learns about it, which keys close it, a click reaching the host, dragging
// with and without a window manager, and the fatal report when no display can be reached.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/x_session.h"

namespace {

using xtest::XSession;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Waits up to 5 s for `done`: a loaded machine may take a while to pass events along.
template <class Pred>
bool Eventually(Pred done) {
  for (int i = 0; i < 100; ++i) {
    if (done()) return true;
    Pause(50);
  }
  return done();
}

struct Output {
  std::string dir = xtest::MakeTempDir();
  std::string path = dir + "/out.txt";
  ~Output() { xtest::RemoveTree(dir); }
  std::string Text() const { return xtest::ReadFile(path); }
  bool Says(const std::string& line) const { return Text().find(line) != std::string::npos; }
};

// The sample host on a display of its own, once its window has been placed where expected.
struct Sample {
  XSession x;
  Output out;
  pid_t pid = -1;
  std::string id;
  xtest::Geometry placed;

  Sample(int screenW, int screenH, bool windowManager, int expectX, int expectY)
      : x(screenW, screenH, windowManager) {
    if (!x.ok()) return;
    pid = x.Spawn({QAT_SAMPLE_HOST}, out.path);
    id = x.WaitForWindow("Quillo-AR Tamsel");
    if (id.empty()) return;
    Eventually([&] {
      placed = x.WindowGeometry(id);
      return placed.x == expectX && placed.y == expectY;
    });
  }
  ~Sample() {
    if (pid > 0 && XSession::Running(pid)) {
      kill(pid, SIGTERM);
      XSession::WaitExit(pid, 5000);
    }
  }
  // Presses the left button at one screen point, moves to another and lets go, slowly enough
  // for the window manager to take the pointer; then waits for the window to arrive at (x, y).
  bool DragTo(int fromX, int fromY, int toX, int toY, int x0, int y0) {
    x.Run("xdotool mousemove " + std::to_string(fromX) + " " + std::to_string(fromY) +
          " mousedown 1");
    Pause(150);
    // In steps, as a hand moves: the first ones start the drag, the window follows the rest.
    for (int step = 1; step <= 5; ++step) {
      x.Run("xdotool mousemove " + std::to_string(fromX + (toX - fromX) * step / 5) + " " +
            std::to_string(fromY + (toY - fromY) * step / 5));
      Pause(50);
    }
    Pause(100);
    x.Run("xdotool mouseup 1");
    return Eventually([&] {
      placed = x.WindowGeometry(id);
      return placed.x == x0 && placed.y == y0;
    });
  }
};

TEST(RealWindow, OpensCentredFramelessAndClosesOnEscAlone) {
  Sample s(1920, 1080, true, 735, 315);
  ASSERT_FALSE(s.id.empty()) << "no window: " << s.out.Text();
  EXPECT_EQ(s.placed.x, 735);
  EXPECT_EQ(s.placed.y, 315);
  EXPECT_EQ(s.placed.width, 450);
  EXPECT_EQ(s.placed.height, 450);
  EXPECT_NE(s.x.Property(s.id, "_NET_WM_NAME").find("\"Quillo-AR Tamsel\""), std::string::npos);
  EXPECT_NE(s.x.Property(s.id, "_NET_FRAME_EXTENTS").find("0, 0, 0, 0"), std::string::npos)
      << "the window manager draws no frame";
  const std::string state = s.x.Property(s.id, "_NET_WM_STATE");
  EXPECT_EQ(state.find("ABOVE"), std::string::npos) << state;
  EXPECT_EQ(state.find("SKIP_TASKBAR"), std::string::npos) << state;
  const std::string icons = s.x.Property(s.id, "_NET_WM_ICON");
  EXPECT_NE(icons.find("32 x 32"), std::string::npos);
  EXPECT_NE(icons.find("16 x 16"), std::string::npos);
  EXPECT_TRUE(Eventually([&] { return s.out.Says("shown visible=1"); }));
  EXPECT_TRUE(s.out.Says("created visible=0")) << "hidden while it is built";

  s.x.Run("xdotool windowactivate --sync " + s.id);
  // A click on the picture reaches the host's window-level routine.
  s.x.Run("xdotool mousemove 960 540 click 1");
  EXPECT_TRUE(Eventually([&] { return s.out.Says("click picture kind 4 at 225,225"); }))
      << s.out.Text();

  if (const char* dir = getenv("QAT_SCREENSHOT_DIR"))
    s.x.Screenshot(std::string(dir) + "/sample_host.png");

  s.x.Run("xdotool key shift+Escape");
  Pause(400);
  EXPECT_TRUE(XSession::Running(s.pid)) << "Shift+Esc must not close the window";

  s.x.Run("xdotool key Escape");
  EXPECT_EQ(XSession::WaitExit(s.pid, 10000), 0);
  EXPECT_TRUE(s.out.Says("destroyed visible=0")) << "hidden before destruction";
  EXPECT_TRUE(s.out.Says("loop ended")) << s.out.Text();
}

TEST(RealWindow, DragsByTheBareBackgroundAndClosesOnTheWindowManagersRequest) {
  Sample s(1366, 768, true, 458, 159);
  ASSERT_FALSE(s.id.empty()) << "no window: " << s.out.Text();
  EXPECT_EQ(s.placed.x, 458);
  EXPECT_EQ(s.placed.y, 159);
  Pause(200);

  // A press on the bare background (outside the picture) moves the window.
  EXPECT_TRUE(s.DragTo(458 + 20, 159 + 420, 458 + 70, 159 + 470, 508, 209))
      << s.placed.x << "," << s.placed.y;

  // The sample's button minimises the window: the window manager then holds it iconic.
  s.x.Run("xdotool mousemove " + std::to_string(508 + 430) + " " + std::to_string(209 + 10) +
          " click 1");
  EXPECT_TRUE(Eventually([&] {
    return s.x.Property(s.id, "WM_STATE").find("Iconic") != std::string::npos;
  })) << s.out.Text();

  // The window manager's close command (wmctrl asks openbox, which asks the window).
  s.x.Run("wmctrl -i -c " + s.id);
  EXPECT_EQ(XSession::WaitExit(s.pid, 10000), 0);
  EXPECT_TRUE(s.out.Says("destroyed visible=0")) << s.out.Text();
}

TEST(RealWindow, WithoutAWindowManagerTheWindowStillDrags) {
  Sample s(1920, 1080, false, 735, 315);
  ASSERT_FALSE(s.id.empty()) << "no window: " << s.out.Text();
  EXPECT_TRUE(s.DragTo(755, 735, 805, 765, 785, 345)) << s.placed.x << "," << s.placed.y;
  // A press on the picture is a click, not a drag.
  s.x.Run("xdotool mousemove 1010 570 click 1");
  EXPECT_TRUE(Eventually([&] { return s.out.Says("click picture"); })) << s.out.Text();
}

TEST(RealWindow, WithoutADisplayTheStartupWindowIsAFatalError) {
  Output out;
  const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + QAT_SAMPLE_HOST +
                              " > '" + out.path + "' 2>&1; echo $?";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char status[16] = {};
  ASSERT_NE(fgets(status, sizeof status, pipe), nullptr);
  pclose(pipe);
  EXPECT_EQ(std::atoi(status), 255);
  // 载入启动窗口失败, in UTF-8 on standard error.
  EXPECT_TRUE(
      out.Says("\xE8\xBD\xBD\xE5\x85\xA5\xE5\x90\xAF\xE5\x8A\xA8\xE7\xAA\x97\xE5\x8F\xA3\xE5\xA4"
               "\xB1\xE8\xB4\xA5"))
      << out.Text();
}

}  // namespace
