// A virtual X display for tests: Xvfb on a free display number, optionally with openbox as the
// window manager, and helpers for the X tools the tests drive it with (xdotool, xprop, xwininfo,
// import). Everything it starts is stopped when it goes away.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace xtest {

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

class XSession {
 public:
  explicit XSession(int width = 1920, int height = 1080, bool windowManager = true);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"

  // Runs a shell command with DISPLAY set to this display; its standard output, and its exit
  // status in *status when given.
  std::string Run(const std::string& command, int* status = nullptr) const;
  // The id of the first shown window whose name is exactly `name`, waiting for it up to
  // `timeoutMs`; empty when none appeared.
  std::string WaitForWindow(const std::string& name, int timeoutMs = 10000) const;
  // The window's outer position on the screen and its size (xwininfo).
  Geometry WindowGeometry(const std::string& id) const;
  // xprop's line for one property of the window (all of it when `property` is empty).
  std::string Property(const std::string& id, const std::string& property) const;
  // A picture of the whole screen (PNG) at `path`.
  bool Screenshot(const std::string& path) const;

  // Starts a program on this display; its standard output and error go to `outputPath`.
  pid_t Spawn(const std::vector<std::string>& argv, const std::string& outputPath) const;
  // The exit code of a spawned program, waiting up to `timeoutMs`; on timeout it is killed and
  // the answer is -1000.
  static int WaitExit(pid_t pid, int timeoutMs);
  // True while the program has not ended.
  static bool Running(pid_t pid);

 private:
  std::string display_;
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// A fresh temporary folder, removed by the caller (RemoveTree).
std::string MakeTempDir();
void RemoveTree(const std::string& path);

}  // namespace xtest
