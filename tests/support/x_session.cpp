/*
 * Runs a private X server, and openbox if asked for, as child processes and inspects the screen
 * through command-line tools. The constructor learns the display number from Xvfb over a pipe, and
 * every later command or spawned program gets that number as DISPLAY. Children lead their own
 * process groups, which lets a stop or a timeout signal a whole group. The destructor stops the
 * window manager before the server it depends on.
 */
#include "tests/support/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace xtest {
namespace {

using Clock = std::chrono::steady_clock;

// Returns the child's pid to the parent, or -1 when fork fails. A program that cannot be started
// is seen only later, as exit status 127.
pid_t SpawnWith(const std::vector<std::string>& argv, const std::string& display,
                const std::string& outputPath, int keepFd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: its own process group, so that stopping it stops what it started.
  setpgid(0, 0);
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  const int out = open(outputPath.empty() ? "/dev/null" : outputPath.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
  const int in = open("/dev/null", O_RDONLY);
  if (in >= 0) dup2(in, 0);
  // Descriptors inherited from the test are closed so that the child does not hold its files or
  // pipes open. Only keepFd survives, which is how Xvfb can write its display number.
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != keepFd) close(fd);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // execvp finds the end of the argument list by this null pointer.
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // Reached only when execvp failed. _exit skips the exit handlers and buffered output copied from
  // the parent, which would otherwise run or be written twice.
  _exit(127);
}

void Stop(pid_t pid) {
  // Zero or a negative pid means nothing was started, and must not reach kill, where a negated
  // value would address other processes.
  if (pid <= 0) return;
  // A negative pid signals the whole process group, including helpers the child started.
  kill(-pid, SIGTERM);
  if (XSession::WaitExit(pid, 3000) == -1000) kill(-pid, SIGKILL);
}

}  // namespace

XSession::XSession(int width, int height, bool windowManager) {
  int fds[2];
  if (pipe(fds) != 0) return;
  // Xvfb picks a free display number itself and writes it to the pipe once it is ready.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_ = SpawnWith({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                       "-nolisten", "tcp", "-noreset"},
                      "", "", fds[1]);
  // The parent gives up its copy of the write end, so that read reports end of file if Xvfb exits
  // without writing a number.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto deadline = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
    // Waiting in slices of 200 ms lets the loop check its 15-second deadline even when Xvfb stays
    // silent.
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  // No number means the server did not come up; it is stopped and display_ stays unset.
  if (number.empty()) {
    Stop(server_);
    server_ = -1;
    return;
  }
  // A reply of "5" and a newline becomes the display name ":5".
  display_ = ":" + number;
  if (!windowManager) return;
  windowManager_ = SpawnWith({"openbox"}, display_, "");
  // openbox announces itself on the root window once it manages windows.
  for (int i = 0; i < 100; ++i) {
    // Up to 100 tries, 50 ms apart, so at least five seconds pass before the constructor returns
    // without the announcement.
    if (Run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

XSession::~XSession() {
  Stop(windowManager_);
  Stop(server_);
}

// The command goes through the shell, its error output is dropped, and its standard output is
// returned. The optional status receives the exit code, or -1 when the command could not be
// started or was ended by a signal.
std::string XSession::Run(const std::string& command, int* status) const {
  const std::string line = "DISPLAY=" + display_ + " " + command + " 2>/dev/null";
  std::string out;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = pclose(pipe);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// The name is placed in an anchored pattern, so it must match the whole title, and characters
// special to regular expressions keep their meaning. Returns the first id found, or an empty
// string at the timeout.
std::string XSession::WaitForWindow(const std::string& name, int timeoutMs) const {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    // Shown, not only made: the window manager may take a moment to map a new window.
    std::istringstream ids(Run("xdotool search --onlyvisible --name '^" + name + "$'"));
    std::string id;
    if (ids >> id) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

Geometry XSession::WindowGeometry(const std::string& id) const {
  Geometry g;
  std::istringstream lines(Run("xwininfo -id " + id));
  std::string line;
  // Writes the number that follows the key only if the current line contains it, so fields without
  // a match keep the values Geometry started with. atoi skips the blanks after the colon.
  auto value = [&](const char* key, int* out) {
    const auto at = line.find(key);
    if (at != std::string::npos)
      *out = std::atoi(line.c_str() + at + std::char_traits<char>::length(key));
  };
  while (std::getline(lines, line)) {
    value("Absolute upper-left X:", &g.x);
    value("Absolute upper-left Y:", &g.y);
    value("Width:", &g.width);
    value("Height:", &g.height);
  }
  return g;
}

std::string XSession::Property(const std::string& id, const std::string& property) const {
  return Run("xprop -id " + id + (property.empty() ? "" : " " + property));
}

bool XSession::Screenshot(const std::string& path) const {
  int status = -1;
  // The quotes keep a path with spaces as one argument.
  Run("import -window root '" + path + "'", &status);
  return status == 0;
}

pid_t XSession::Spawn(const std::vector<std::string>& argv, const std::string& outputPath) const {
  return SpawnWith(argv, display_, outputPath);
}

// Gives the exit code, or 128 plus the signal number: a child ended by SIGTERM, 15, yields 143.
// The result is -1 when waitpid fails, for instance because the child was already collected. At
// the timeout the group is killed, the child is reaped and -1000 is returned.
int XSession::WaitExit(pid_t pid, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    // WNOHANG makes waitpid return 0 at once while the child still runs, which leaves the timing
    // to this loop.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0) return -1;
    if (Clock::now() >= deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1000;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Asking also reaps a child that has ended, so its exit status is gone afterwards and a later
// WaitExit returns -1.
bool XSession::Running(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qat-x-XXXXXX").string();
  // mkdtemp replaces the six X characters inside the string itself, so pattern then names the new
  // folder.
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

void RemoveTree(const std::string& path) {
  // An empty path is what MakeTempDir returns on failure, so its result can be passed here
  // unchecked.
  if (path.empty()) return;
  const std::string command = "rm -rf '" + path + "'";
  if (system(command.c_str()) != 0) {
    // A leftover temporary folder is harmless.
  }
}

}  // namespace xtest
