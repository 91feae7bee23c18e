"""Runs the real program under a virtual display with a window manager, for end-to-end tests.

Each test gets its own Xvfb (a free display number chosen by Xvfb itself) with openbox, starts
build/quillo-ar-tamsel in it, and looks at it the way a person would: the window manager's view
of the window, screenshots, the mouse and the keyboard.
"""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from PIL import Image

BUILD_DIR = os.environ.get("QAT_BUILD_DIR", "")
SOURCE_DIR = os.environ.get("QAT_SOURCE_DIR", "")
PROGRAM = os.path.join(BUILD_DIR, "quillo-ar-tamsel")
TITLE = "Quillo-AR Tamsel"


def wait_until(predicate, timeout=10.0, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


class XSession:
    """Xvfb of the given size with openbox on it."""

    def __init__(self, width=1920, height=1080, window_manager=True):
        self.tmp = tempfile.mkdtemp(prefix="qat-x-")
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display, HOME=self.tmp)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = None
        if window_manager:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_until(lambda: "_NET_SUPPORTING_WM_CHECK" in self.run("xprop", "-root"),
                       what="openbox")

    def run(self, *args, check=False):
        result = subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                                timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError(f"{args}: {result.stderr}")
        return result.stdout

    def xdotool(self, *args):
        return self.run("xdotool", *[str(a) for a in args]).strip()

    def screenshot(self, path=None):
        path = path or os.path.join(self.tmp, f"shot-{time.monotonic_ns()}.png")
        self.run("import", "-window", "root", path, check=True)
        return Image.open(path).convert("RGB")

    def kill_server(self):
        """Ends the X server at once, as a crash or the end of a session would."""
        self.xvfb.kill()
        self.xvfb.wait(5)

    def close(self):
        for proc in (self.wm, self.xvfb):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)


class Program:
    """The program started in a session; `prefix` runs it under another command (netns, faketime),
    and `command` starts it some other way than from the build folder (the run command)."""

    def __init__(self, session, prefix=(), env=None, command=(PROGRAM,)):
        self.session = session
        self.output_path = os.path.join(session.tmp, f"program-{time.monotonic_ns()}.log")
        # A mark in the environment finds the program itself, whatever wrapper (faketime, a
        # namespace) started it and whether that wrapper is still there.
        self.tag = f"{os.getpid()}-{time.monotonic_ns()}"
        with open(self.output_path, "wb") as output:
            self.proc = subprocess.Popen(list(prefix) + list(command),
                                         env=dict(session.env, **(env or {}), QAT_E2E_TAG=self.tag),
                                         stdout=output, stderr=subprocess.STDOUT)
        self.window = None

    def wait_for_window(self, timeout=40):
        def find():
            if self.proc.poll() is not None:
                raise AssertionError(f"the program ended with {self.proc.returncode} before its "
                                     f"window showed: {self.output()!r}")
            out = self.session.xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$")
            return out.split()[0] if out else None
        try:
            self.window = wait_until(find, timeout, what="the program's window")
        except AssertionError as failure:
            raise AssertionError(f"{failure}; its output: {self.output()!r}; "
                                 f"its threads: {self.stacks()}") from None
        return self.window

    def stacks(self):
        """Where the program's threads stand, when gdb is at hand."""
        if self.proc.poll() is not None or not shutil.which("gdb"):
            return "(not available)"
        result = subprocess.run(["gdb", "-p", str(self.proc.pid), "-batch", "-ex",
                                 "thread apply all bt 12"], capture_output=True, text=True,
                                timeout=60)
        return result.stdout[-4000:]

    def output(self):
        with open(self.output_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def geometry(self):
        """(x, y, width, height) of the window on the screen."""
        info = self.session.run("xwininfo", "-id", self.window)
        values = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def prop(self, name):
        return self.session.run("xprop", "-id", self.window, name)

    def click(self, x, y, window_relative=True):
        if window_relative:
            gx, gy, _, _ = self.geometry()
            x, y = gx + x, gy + y
        self.session.xdotool("mousemove", x, y)
        time.sleep(0.05)
        self.session.xdotool("click", "1")

    def drag(self, x, y, dx, dy):
        """Presses at (x, y) of the window, moves by (dx, dy) and releases."""
        gx, gy, _, _ = self.geometry()
        self.session.xdotool("mousemove", gx + x, gy + y)
        time.sleep(0.1)
        self.session.xdotool("mousedown", "1")
        time.sleep(0.15)
        for step in range(1, 6):
            self.session.xdotool("mousemove", gx + x + dx * step // 5, gy + y + dy * step // 5)
            time.sleep(0.05)
        time.sleep(0.1)
        self.session.xdotool("mouseup", "1")
        time.sleep(0.3)

    def key(self, name):
        self.session.xdotool("windowactivate", "--sync", self.window)
        self.session.xdotool("key", "--clearmodifiers", name)

    def window_shot(self):
        x, y, w, h = self.geometry()
        return self.session.screenshot().crop((x, y, x + w, y + h))

    def wait_exit(self, timeout=10):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def pids(self):
        """The processes of this program still running (the wrapper excluded)."""
        return tagged_processes(self.tag)

    def wait_gone(self, timeout):
        """True once no process of the program is left, within `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while self.pids():
            if time.monotonic() > deadline:
                return False
            time.sleep(0.02)
        return True

    def stop(self):
        """Ends the program and its wrapper; fails when a process of it cannot be ended."""
        for pid in self.pids():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(5)
        if not self.wait_gone(5):
            raise AssertionError(f"processes of the program are left behind: {self.pids()}")


def tagged_processes(tag):
    """Processes of the program whose environment carries `tag`, zombies left out."""
    found = []
    marker = f"QAT_E2E_TAG={tag}".encode() + b"\0"
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if marker not in f.read() + b"\0":
                    continue
            with open(f"/proc/{entry}/stat", "rb") as f:
                state = f.read().rsplit(b")", 1)[1].split()[0]
            if state != b"Z" and os.path.realpath(f"/proc/{entry}/exe") == os.path.realpath(PROGRAM):
                found.append(int(entry))
        except OSError:
            continue
    return found


def save_artifact(image, name):
    """Keeps a screenshot where a person can look at it afterwards."""
    folder = os.path.join(BUILD_DIR, "e2e-screenshots")
    os.makedirs(folder, exist_ok=True)
    image.save(os.path.join(folder, name))


def close_enough(a, b, tolerance=40):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def shows_picture(shot, picture):
    """Whether a window shot shows the picture centred at its natural size in the photo box."""
    w, h = picture.size
    left, top = 50 + (350 - w) // 2, 50 + (350 - h) // 2
    points = [(w // 2, h // 2), (3, 3), (w - 4, h - 4), (w // 3, 2 * h // 3)]
    return all(close_enough(shot.getpixel((left + x, top + y)), picture.getpixel((x, y)), 24)
               for x, y in points)


class SessionTest(unittest.TestCase):
    """A test with its own virtual display."""

    screen = (1920, 1080)
    window_manager = True

    def setUp(self):
        if not os.path.exists(PROGRAM):
            self.fail(f"the program is not built: {PROGRAM}")
        self.session = XSession(*self.screen, window_manager=self.window_manager)
        self.addCleanup(self.session.close)

    def start(self, **kwargs):
        program = Program(self.session, **kwargs)
        self.addCleanup(program.stop)
        program.wait_for_window()
        time.sleep(0.3)  # the first frame
        return program


class ImageHost:
    """The local image host under its own name, img.tamsel.test, speaking verified HTTPS.

    It runs in a network namespace that the test makes: there a hosts file names the host and the
    test CA is trusted, and the program is started in the same namespace (see `prefix`). Needs root.
    """

    _count = 0

    def __init__(self, mode="ok"):
        if os.geteuid() != 0:
            raise unittest.SkipTest("a network namespace needs root")
        ImageHost._count += 1
        self.name = f"qat{os.getpid()}n{ImageHost._count}"
        self.dir = tempfile.mkdtemp(prefix="qat-host-")
        self.etc = f"/etc/netns/{self.name}"
        self.server = None
        host_dir = os.path.join(SOURCE_DIR, "image_host")
        subprocess.run(["sh", os.path.join(host_dir, "make_ca.sh"), self.dir], check=True,
                       capture_output=True)
        subprocess.run(["ip", "netns", "add", self.name], check=True)
        try:
            subprocess.run(["ip", "-n", self.name, "link", "set", "lo", "up"], check=True)
            os.makedirs(self.etc)
            with open(os.path.join(self.etc, "hosts"), "w") as f:
                f.write("127.0.0.1 localhost img.tamsel.test\n::1 localhost\n")
            ssl_dir = os.path.join(self.etc, "ssl")
            shutil.copytree("/etc/ssl", ssl_dir, symlinks=True)
            bundle = os.path.join(ssl_dir, "certs", "ca-certificates.crt")
            if os.path.islink(bundle):
                os.unlink(bundle)
            with open(bundle, "ab") as out, open("/etc/ssl/certs/ca-certificates.crt", "rb") as system, \
                    open(os.path.join(self.dir, "ca.pem"), "rb") as ca:
                if out.tell() == 0:
                    out.write(system.read())
                out.write(b"\n" + ca.read())
            # And under its subject hash, where the program looks a chain's authority up.
            subject_hash = subprocess.run(
                ["openssl", "x509", "-hash", "-noout", "-in", os.path.join(self.dir, "ca.pem")],
                check=True, capture_output=True, text=True).stdout.strip()
            shutil.copy(os.path.join(self.dir, "ca.pem"),
                        os.path.join(ssl_dir, "certs", f"{subject_hash}.0"))
            self.log_path = os.path.join(self.dir, "requests.jsonl")
            self.mode_path = os.path.join(self.dir, "mode")
            self.set_mode(mode)
            ready = os.path.join(self.dir, "ready")
            self.server = subprocess.Popen(
                self.prefix + ["/usr/bin/python3", os.path.join(host_dir, "image_host.py"),
                               "--port", "443", "--http-port", "80",
                               "--tls-cert", os.path.join(self.dir, "server.pem"),
                               "--tls-key", os.path.join(self.dir, "server.key"),
                               "--log", self.log_path, "--mode-file", self.mode_path,
                               "--ready-file", ready],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_until(lambda: os.path.exists(ready), 20, what="the image host")
        except BaseException:
            self.close()
            raise

    @property
    def prefix(self):
        return ["ip", "netns", "exec", self.name]

    def set_mode(self, mode):
        with open(self.mode_path + ".new", "w") as f:
            f.write(mode + "\n")
        os.replace(self.mode_path + ".new", self.mode_path)

    def requests(self):
        import json
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def close(self):
        if self.server and self.server.poll() is None:
            self.server.kill()
            self.server.wait(5)
        subprocess.run(["ip", "netns", "del", self.name], capture_output=True)
        shutil.rmtree(self.etc, ignore_errors=True)
        shutil.rmtree(self.dir, ignore_errors=True)
