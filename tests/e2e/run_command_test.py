"""The run command as the README gives it: the program downloads from the bundled image host in a
private network from the start, and once it ends nothing of the run is left."""
import io
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image

from harness import PROGRAM, SOURCE_DIR, Program, SessionTest, save_artifact, shows_picture

sys.path.insert(0, os.path.join(SOURCE_DIR, "image_host"))
import image_host  # noqa: E402

RUN = ("bash", os.path.join(SOURCE_DIR, "scripts", "qat.sh"), "run")
# What the run command starts once the program is built.
RUN_PROGRAM = ("bash", os.path.join(SOURCE_DIR, "scripts", "run_program.sh"), PROGRAM)
PICTURES = [Image.open(io.BytesIO(p)).convert("RGB") for p in image_host.load_pictures()]
PROGRAM_NAME = "quillo-ar-tamsel"
# The first tick comes 5 s after the start; the download and the slide fit in the rest.
FIRST_PICTURE_SECONDS = 7.0


def net_namespace(pid):
    try:
        return os.readlink(f"/proc/{pid}/ns/net")
    except OSError:
        return None


def processes():
    """{pid: parent pid} of every process that can be seen."""
    table = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open(f"/proc/{name}/stat") as f:
                    table[int(name)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    return table


def descendants(pid):
    table = processes()
    found, todo = set(), [pid]
    while todo:
        parent = todo.pop()
        children = [p for p, pp in table.items() if pp == parent]
        found.update(children)
        todo.extend(children)
    return found


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f"{pid}: " + f.read().replace(b"\0", b" ").decode(errors="replace")[:200]
    except OSError:
        return f"{pid}: (gone)"


def exe_name(pid):
    try:
        return os.path.basename(os.readlink(f"/proc/{pid}/exe"))
    except OSError:
        return ""


def uid_of(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("Uid:"))


def netns_names():
    result = subprocess.run(["ip", "netns", "list"], capture_output=True, text=True)
    return {line.split()[0] for line in result.stdout.splitlines() if line.strip()}


def can_make_namespace(as_user=()):
    """Whether the run command can make its namespace, run as this process or under `as_user`."""
    if os.geteuid() == 0 and not as_user:
        return True
    return subprocess.run([*as_user, "unshare", "--user", "--map-root-user", "--net", "--mount",
                           "true"], capture_output=True).returncode == 0


def nobody():
    """The user `nobody`, and the command prefix that runs a command as that user."""
    user = pwd.getpwnam("nobody")
    return user, ("setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups")


def can_reach(as_user, *paths):
    """Whether the user of `as_user` can read each of `paths`."""
    return all(subprocess.run([*as_user, "test", "-r", path]).returncode == 0 for path in paths)


class Run:
    """One run of the run command in a session, with what it made while it ran."""

    def __init__(self, test, *args, env=None, command=RUN, owner=None):
        self.test = test
        # Its own TMPDIR, which another user can reach, as /tmp is for a run through sudo; the
        # user who runs the script owns it.
        self.tmpdir = tempfile.mkdtemp(prefix="qat-run-tmp-")
        os.chmod(self.tmpdir, 0o755)
        if owner:
            os.chown(self.tmpdir, owner.pw_uid, owner.pw_gid)
        test.addCleanup(shutil.rmtree, self.tmpdir, ignore_errors=True)
        self.program = Program(test.session, command=command + args,
                               env=dict(env or {}, TMPDIR=self.tmpdir))
        test.addCleanup(self.stop)
        # The first run in a fresh checkout builds the program first.
        self.program.wait_for_window(timeout=300)
        self.shown = time.monotonic()
        self.script = self.program.proc.pid
        # Without the host the script becomes the program.
        self.pids = descendants(self.script) | {self.script}
        self.program_pid = next(p for p in self.pids if exe_name(p) == PROGRAM_NAME)
        self.namespaces = {net_namespace(p) for p in self.pids} - {net_namespace(os.getpid()), None}
        self.prefix = f"qat-run-{self.script}-"

    def names(self):
        """The run's named namespaces and its folders under /etc/netns."""
        made = {n for n in netns_names() if n.startswith(self.prefix)}
        folders = os.listdir("/etc/netns") if os.path.isdir("/etc/netns") else []
        return made | {f for f in folders if f.startswith(self.prefix)}

    def wait_for_downloaded_picture(self):
        """The initial photo first, then a picture of the host slid in within the time."""
        test = self.test
        first = self.program.window_shot()
        test.assertFalse(any(shows_picture(first, p) for p in PICTURES),
                         "a host's picture before any download")
        deadline = self.shown + FIRST_PICTURE_SECONDS
        while time.monotonic() < deadline:
            shot = self.program.window_shot()
            if any(shows_picture(shot, p) for p in PICTURES):
                return shot
            time.sleep(0.1)
        save_artifact(self.program.window_shot(), "run-command-no-picture.png")
        test.fail(f"no downloaded picture within {FIRST_PICTURE_SECONDS} s of the window; "
                  f"its output: {self.program.output()!r}")

    def escape_shows_a_download_and_leaves_nothing(self):
        self.wait_for_downloaded_picture()
        self.program.key("Escape")
        self.test.assertEqual(self.program.wait_exit(10), 0)
        self.assert_left_nothing()

    def assert_left_nothing(self):
        test = self.test
        test.assertEqual(self.names(), set())
        test.assertEqual(os.listdir(self.tmpdir), [], "files left in TMPDIR")
        alive = [command_line(p) for p in self.pids if os.path.exists(f"/proc/{p}")]
        test.assertEqual(alive, [], "processes of the run still alive")
        inside = [command_line(p) for p in processes() if net_namespace(p) in self.namespaces]
        test.assertEqual(inside, [], "processes still in the run's network")

    def stop(self):
        """Ends a run that a failed test left: the script's own trap takes everything down."""
        if self.program.proc.poll() is None:
            self.program.proc.send_signal(signal.SIGTERM)
            try:
                self.program.proc.wait(15)
            except subprocess.TimeoutExpired:
                self.program.stop()


class RunCommand(SessionTest):
    def setUp(self):
        if not can_make_namespace():
            self.skipTest("this system makes no network namespace for this user")
        super().setUp()

    def test_downloads_from_the_start_and_esc_leaves_nothing(self):
        run = Run(self)
        self.assertEqual(len(run.namespaces), 1, "the program is not in a network of its own")
        if os.geteuid() == 0:
            self.assertEqual(len({n for n in run.names() if n in netns_names()}), 1)
        self.assertEqual(uid_of(run.program_pid), os.getuid())
        save_artifact(run.wait_for_downloaded_picture(), "run-command-downloaded.png")
        run.program.key("Escape")
        self.assertEqual(run.program.wait_exit(10), 0)
        run.assert_left_nothing()

    def test_sigint_to_the_script_ends_the_program_and_leaves_nothing(self):
        run = Run(self)
        run.wait_for_downloaded_picture()
        run.program.proc.send_signal(signal.SIGINT)
        self.assertEqual(run.program.wait_exit(10), 130)
        run.assert_left_nothing()

    def test_through_sudo_the_program_runs_as_the_user_who_called_it(self):
        if os.geteuid() != 0:
            self.skipTest("needs root")
        user, as_user = nobody()
        if not can_reach(as_user, RUN[1]):
            self.skipTest("the checkout is closed to other users")
        run = Run(self, env={"SUDO_USER": user.pw_name})
        self.assertEqual(uid_of(run.program_pid), user.pw_uid)
        # Only the shells that make and remove the namespace stay root; the host is the user's too.
        self.assertEqual({uid_of(p) for p in run.pids if exe_name(p) != "bash"}, {user.pw_uid})
        run.escape_shows_a_download_and_leaves_nothing()

    def test_a_user_who_is_not_root_gets_a_namespace_of_their_own(self):
        if os.geteuid() != 0:
            self.skipTest("run by a user who is not root, the tests above take this way")
        user, as_user = nobody()
        if not can_make_namespace(as_user):
            self.skipTest("this system makes no namespace for a user who is not root")
        if not can_reach(as_user, RUN_PROGRAM[1], PROGRAM):
            self.skipTest("the checkout is closed to other users")
        # The build folder is root's, so the program is started as the run command starts it
        # once it is built.
        run = Run(self, command=as_user + RUN_PROGRAM, owner=user)
        self.assertEqual(len(run.namespaces), 1, "the program is not in a network of its own")
        self.assertEqual(run.names(), set(), "a named namespace for a user who is not root")
        self.assertEqual({uid_of(p) for p in run.pids}, {user.pw_uid})
        run.escape_shows_a_download_and_leaves_nothing()

    def test_no_host_starts_the_program_alone(self):
        run = Run(self, "--no-host")
        self.assertEqual(run.namespaces, set())
        self.assertEqual(run.names(), set())
        run.program.key("Escape")
        self.assertEqual(run.program.wait_exit(10), 0)
        run.assert_left_nothing()


if __name__ == "__main__":
    unittest.main()
