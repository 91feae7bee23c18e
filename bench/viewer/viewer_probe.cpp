// An outside observer of a program's window on an X display, for the viewer's benchmarks.
//
//   viewer_probe start [--no-network] WIDTH HEIGHT SETTLE_MS -- COMMAND [ARGS...]
//     Starts COMMAND (with --no-network in a network namespace of its own, which needs root) and
//     watches for a new viewable window of WIDTH x HEIGHT. Once it is mapped the whole window is
//     read back with XGetImage as fast as the server answers, until SETTLE_MS after the map; the
//     settled picture is the last one read. Prints, in milliseconds from the moment just before the
//     exec:
//       pid PID / exec_ns NS (on CLOCK_MONOTONIC) / window ID / map MS / frame MS (first read equal
//       to the settled picture) / change MS HASH (every read that differs from the one before) /
//       hwm KB / rss KB
//     and leaves the program running (the caller ends it).
//
//   viewer_probe ping WINDOW DURATION_MS INTERVAL_US [X Y W H]
//     Sends _NET_WM_PING to WINDOW every INTERVAL_US for DURATION_MS and prints one line
//       ping SENT_NS ANSWERED_NS      (ANSWERED_NS -1 when no answer came)
//     per ping, on CLOCK_MONOTONIC (time.monotonic() in Python reads the same clock). With a
//     rectangle it also reads that part of the window after every ping and prints
//       watch NS HASH
//     whenever its pixels change.
//
// A client answers a ping by sending the same message back to the root window, which the program
// does from the thread that pumps its events: the time to the answer is how long that thread was
// kept from its events.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// steady_clock is CLOCK_MONOTONIC here, the clock that Python's time.monotonic() and perf's
// -k CLOCK_MONOTONIC read too.
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double Ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }  // windows come and go while we look

// FNV-1a over the pixels, row by row (the padding at a row's end is left out).
std::uint64_t HashImage(const XImage* image) {
  std::uint64_t h = 1469598103934665603ull;
  const int rowBytes = image->width * (image->bits_per_pixel / 8);
  for (int y = 0; y < image->height; ++y) {
    const auto* row =
        reinterpret_cast<const unsigned char*>(image->data) + y * image->bytes_per_line;
    for (int x = 0; x < rowBytes; ++x) {
      // Only the colour bytes: the fourth byte of a 24-bit visual's pixel carries nothing.
      if (image->bits_per_pixel == 32 && x % 4 == 3) continue;
      h = (h ^ row[x]) * 1099511628211ull;
    }
  }
  return h;
}

bool ReadHash(Display* d, Window w, int x, int y, int width, int height, std::uint64_t* hash) {
  XImage* image = XGetImage(d, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (!image) return false;
  *hash = HashImage(image);
  XDestroyImage(image);
  return true;
}

// Every window below the root, down to the given depth (a window manager puts each client in a
// frame, and sometimes the frame in another).
void Collect(Display* d, Window w, int depth, std::vector<Window>* out) {
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) {
    out->push_back(children[i]);
    if (depth > 1) Collect(d, children[i], depth - 1, out);
  }
  if (children) XFree(children);
}

long StatusKb(pid_t pid, const char* field) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return -1;
  char line[256];
  long value = -1;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') value = std::atol(line + n + 1);
  }
  std::fclose(f);
  return value;
}

int Start(Display* d, int width, int height, int settleMs, bool isolate, char** command) {
  const Window root = DefaultRootWindow(d);
  std::vector<Window> before;
  Collect(d, root, 3, &before);
  const std::set<Window> old(before.begin(), before.end());

  // The child reports the moment just before its exec through a pipe that the exec closes.
  int times[2];
  if (pipe2(times, O_CLOEXEC) != 0) return 2;
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    // The program's output would hold the caller's pipe open after this probe has ended.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    // Without a network of its own the program could reach out to its image host.
    if (isolate && unshare(CLONE_NEWNET) != 0) _exit(126);
    const std::int64_t at = NowNs();
    if (write(times[1], &at, sizeof at) != sizeof at) _exit(126);
    execvp(command[0], command);
    _exit(127);
  }
  close(times[1]);
  std::int64_t t0 = 0;
  const bool started = read(times[0], &t0, sizeof t0) == sizeof t0;
  close(times[0]);
  if (!started) {
    std::fprintf(stderr, "viewer_probe: the program could not be started\n");
    return 3;
  }
  std::printf("pid %d\nexec_ns %lld\n", pid, static_cast<long long>(t0));

  Window window = 0;
  std::int64_t mapped = 0;
  while (!window) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "viewer_probe: the program ended before its window showed\n");
      return 3;
    }
    if (NowNs() - t0 > 20000000000LL) {
      std::fprintf(stderr, "viewer_probe: no window within 20 s\n");
      kill(pid, SIGKILL);
      return 3;
    }
    std::vector<Window> now;
    Collect(d, root, 3, &now);
    for (Window w : now) {
      if (old.count(w)) continue;
      XWindowAttributes a;
      // The client's own window has a class hint; the window manager's frames around it do not.
      XClassHint hint{};
      if (!XGetClassHint(d, w, &hint)) continue;
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
      if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && a.width == width &&
          a.height == height) {
        window = w;
        mapped = NowNs();
        break;
      }
    }
    if (!window) usleep(200);
  }
  std::printf("window 0x%lx\nmap %.2f\n", window, Ms(mapped - t0));

  std::vector<std::pair<std::int64_t, std::uint64_t>> reads;
  while (NowNs() - mapped < std::int64_t{settleMs} * 1000000) {
    std::uint64_t hash = 0;
    const std::int64_t at = NowNs();
    if (ReadHash(d, window, 0, 0, width, height, &hash)) reads.emplace_back(at, hash);
  }
  if (reads.empty()) return 3;
  const std::uint64_t settled = reads.back().second;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    if (i == 0 || reads[i].second != reads[i - 1].second)
      std::printf("change %.2f %016llx\n", Ms(reads[i].first - t0),
                  static_cast<unsigned long long>(reads[i].second));
  }
  for (const auto& [at, hash] : reads) {
    if (hash == settled) {
      std::printf("frame %.2f\n", Ms(at - t0));
      break;
    }
  }
  std::printf("reads %zu\nhwm %ld\nrss %ld\n", reads.size(), StatusKb(pid, "VmHWM"),
              StatusKb(pid, "VmRSS"));
  return 0;
}

int Ping(Display* d, Window window, int durationMs, int intervalUs, const int* rect) {
  const Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
  XSync(d, False);

  std::vector<std::int64_t> sent, answered;
  std::vector<std::pair<std::int64_t, std::uint64_t>> changes;
  std::uint64_t lastHash = 0;
  const std::int64_t begin = NowNs(), end = begin + std::int64_t{durationMs} * 1000000;
  // Answers to the last pings may come a little after the end.
  const std::int64_t drain = end + 500000000;
  std::int64_t next = begin;
  const int fd = ConnectionNumber(d);
  for (;;) {
    const std::int64_t now = NowNs();
    if (now >= drain) break;
    if (now >= next && now < end) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = window;
      e.xclient.message_type = protocols;
      e.xclient.format = 32;
      e.xclient.data.l[0] = static_cast<long>(ping);
      e.xclient.data.l[1] = static_cast<long>(sent.size());  // the serial, in the time field
      e.xclient.data.l[2] = static_cast<long>(window);
      XSendEvent(d, window, False, NoEventMask, &e);
      XFlush(d);
      sent.push_back(now);
      answered.push_back(-1);
      next += std::int64_t{intervalUs} * 1000;
      if (next < now) next = now;  // we were late ourselves; do not send a burst
      if (rect) {
        std::uint64_t hash = 0;
        const std::int64_t at = NowNs();
        if (ReadHash(d, window, rect[0], rect[1], rect[2], rect[3], &hash) &&
            (changes.empty() || hash != lastHash)) {
          changes.emplace_back(at, hash);
          lastHash = hash;
        }
      }
    }
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      const std::int64_t at = NowNs();
      if (e.type == ClientMessage && e.xclient.message_type == protocols &&
          static_cast<Atom>(e.xclient.data.l[0]) == ping &&
          static_cast<Window>(e.xclient.data.l[2]) == window) {
        const auto serial = static_cast<std::size_t>(e.xclient.data.l[1]);
        if (serial < answered.size() && answered[serial] < 0) answered[serial] = at;
      }
    }
    const std::int64_t wait = (now < end ? next : drain) - NowNs();
    pollfd p{fd, POLLIN, 0};
    if (wait > 0) poll(&p, 1, static_cast<int>(wait / 1000000));
  }
  for (std::size_t i = 0; i < sent.size(); ++i)
    std::printf("ping %lld %lld\n", static_cast<long long>(sent[i]),
                static_cast<long long>(answered[i]));
  for (const auto& [at, hash] : changes)
    std::printf("watch %lld %016llx\n", static_cast<long long>(at),
                static_cast<unsigned long long>(hash));
  return 0;
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: viewer_probe start [--no-network] WIDTH HEIGHT SETTLE_MS -- COMMAND [ARGS...]\n"
      "       viewer_probe ping WINDOW DURATION_MS INTERVAL_US [X Y W H]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "viewer_probe: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  const std::string mode = argv[1];
  int code = 2;
  const bool isolate = argc > 2 && std::strcmp(argv[2], "--no-network") == 0;
  if (isolate) {
    --argc;
    ++argv;
  }
  if (mode == "start" && argc >= 7 && std::strcmp(argv[5], "--") == 0) {
    code = Start(d, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), isolate, argv + 6);
  } else if (mode == "ping" && (argc == 5 || argc == 9)) {
    int rect[4];
    for (int i = 0; i < 4 && argc == 9; ++i) rect[i] = std::atoi(argv[5 + i]);
    code = Ping(d, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]),
                std::atoi(argv[4]), argc == 9 ? rect : nullptr);
  } else {
    code = Usage();
  }
  std::fflush(stdout);
  XCloseDisplay(d);
  return code;
}
