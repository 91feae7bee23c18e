// The start-up window on a real (virtual) display with a window manager: where it opens, what
// the window manager learns about it, which keys close it, and a click reaching the host.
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
};

TEST(RealWindow, OpensCentredFramelessAndClosesOnEscAlone) {
  XSession x(1920, 1080);
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  Output out;
  const pid_t pid = x.Spawn({QAT_SAMPLE_HOST}, out.path);
  const std::string id = x.WaitForWindow("Quillo-AR Tamsel");
  ASSERT_FALSE(id.empty()) << out.Text();
  xtest::Geometry g;
  Eventually([&] {
    g = x.WindowGeometry(id);
    return g.x == 735 && g.y == 315;
  });
  EXPECT_EQ(g.x, 735);
  EXPECT_EQ(g.y, 315);
  EXPECT_EQ(g.width, 450);
  EXPECT_EQ(g.height, 450);
  EXPECT_NE(x.Property(id, "_NET_WM_NAME").find("\"Quillo-AR Tamsel\""), std::string::npos);
  EXPECT_NE(x.Property(id, "_NET_FRAME_EXTENTS").find("0, 0, 0, 0"), std::string::npos)
      << "the window manager draws no frame";
  const std::string state = x.Property(id, "_NET_WM_STATE");
  EXPECT_EQ(state.find("ABOVE"), std::string::npos) << state;
  EXPECT_EQ(state.find("SKIP_TASKBAR"), std::string::npos) << state;
  const std::string icons = x.Property(id, "_NET_WM_ICON");
  EXPECT_NE(icons.find("32 x 32"), std::string::npos);
  EXPECT_NE(icons.find("16 x 16"), std::string::npos);
  EXPECT_TRUE(Eventually([&] { return out.Text().find("shown visible=1") != std::string::npos; }));
  EXPECT_NE(out.Text().find("created visible=0"), std::string::npos) << "hidden while it is built";

  x.Run("xdotool windowactivate --sync " + id);
  // A click on the picture reaches the host's window-level routine.
  x.Run("xdotool mousemove 960 540 click 1");
  EXPECT_TRUE(Eventually([&] { return out.Text().find("click picture kind 4 at 225,225") != std::string::npos; }))
      << out.Text();

  if (const char* dir = getenv("QAT_SCREENSHOT_DIR")) x.Screenshot(std::string(dir) + "/sample_host.png");

  x.Run("xdotool key shift+Escape");
  Pause(400);
  EXPECT_TRUE(XSession::Running(pid)) << "Shift+Esc must not close the window";

  x.Run("xdotool key Escape");
  EXPECT_EQ(XSession::WaitExit(pid, 10000), 0);
  const std::string text = out.Text();
  EXPECT_NE(text.find("destroyed visible=0"), std::string::npos) << "hidden before destruction";
  EXPECT_NE(text.find("loop ended"), std::string::npos) << text;
}

TEST(RealWindow, DragsByTheBareBackgroundAndClosesOnTheWindowManagersRequest) {
  XSession x(1366, 768);
  ASSERT_TRUE(x.ok());
  Output out;
  const pid_t pid = x.Spawn({QAT_SAMPLE_HOST}, out.path);
  const std::string id = x.WaitForWindow("Quillo-AR Tamsel");
  ASSERT_FALSE(id.empty()) << out.Text();
  xtest::Geometry g;
  Eventually([&] {
    g = x.WindowGeometry(id);
    return g.x == 458 && g.y == 159;
  });
  Pause(200);
  EXPECT_EQ(g.x, 458);
  EXPECT_EQ(g.y, 159);

  // A press on the bare background (outside the picture) moves the window.
  x.Run("xdotool mousemove " + std::to_string(g.x + 20) + " " + std::to_string(g.y + 420) +
        " mousedown 1");
  Pause(150);
  x.Run("xdotool mousemove " + std::to_string(g.x + 70) + " " + std::to_string(g.y + 470));
  Pause(150);
  x.Run("xdotool mouseup 1");
  EXPECT_TRUE(Eventually([&] {
    g = x.WindowGeometry(id);
    return g.x == 508 && g.y == 209;
  })) << g.x << "," << g.y;

  // The sample's button minimises the window: the window manager then holds it iconic.
  x.Run("xdotool mousemove " + std::to_string(g.x + 430) + " " + std::to_string(g.y + 10) + " click 1");
  EXPECT_TRUE(Eventually([&] { return x.Property(id, "WM_STATE").find("Iconic") != std::string::npos; }))
      << out.Text();
  x.Run("xdotool windowmap " + id);
  x.Run("xdotool windowactivate --sync " + id);
  Pause(200);

  // openbox's Alt+F4 asks the window to close, as its close command would.
  x.Run("xdotool windowactivate --sync " + id + " key alt+F4");
  EXPECT_EQ(XSession::WaitExit(pid, 10000), 0);
  EXPECT_NE(out.Text().find("destroyed visible=0"), std::string::npos) << out.Text();
}

TEST(RealWindow, WithoutAWindowManagerTheWindowStillDrags) {
  XSession x(1920, 1080, /*windowManager=*/false);
  ASSERT_TRUE(x.ok());
  Output out;
  const pid_t pid = x.Spawn({QAT_SAMPLE_HOST}, out.path);
  const std::string id = x.WaitForWindow("Quillo-AR Tamsel");
  ASSERT_FALSE(id.empty()) << out.Text();
  xtest::Geometry g;
  Eventually([&] {
    g = x.WindowGeometry(id);
    return g.x == 735 && g.y == 315;
  });
  EXPECT_EQ(g.x, 735);
  x.Run("xdotool mousemove 755 735 mousedown 1");
  Pause(150);
  x.Run("xdotool mousemove 805 765");
  Pause(150);
  x.Run("xdotool mouseup 1");
  EXPECT_TRUE(Eventually([&] {
    g = x.WindowGeometry(id);
    return g.x == 785 && g.y == 345;
  })) << g.x << "," << g.y;
  // A press on the picture is a click, not a drag.
  x.Run("xdotool mousemove 1010 570 click 1");
  EXPECT_TRUE(Eventually([&] { return out.Text().find("click picture") != std::string::npos; }))
      << out.Text();
  kill(pid, SIGTERM);
  XSession::WaitExit(pid, 5000);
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
  EXPECT_NE(out.Text().find("\xE8\xBD\xBD\xE5\x85\xA5\xE5\x90\xAF\xE5\x8A\xA8\xE7\xAA\x97\xE5\x8F\xA3\xE5\xA4\xB1\xE8\xB4\xA5"),
            std::string::npos)
      << out.Text();
}

}  // namespace
