"""Benchmarks of the real program under Xvfb with openbox, measured from outside.

  start-up   exec -> first complete frame on screen, and peak memory (VmHWM), against feh showing
             the same photo in a 450 x 450 window on the same display
  downloads  the main thread's longest stall (a _NET_WM_PING round trip every 2 ms) while
             downloads of a 2000 x 2000 JPEG run back to back, started by clicks on the photo box
  idle CPU   the program's processor time over 60 s in the photo view with the host answering,
             with its resident memory before and after the first download and at the end, and
             the shared objects it maps, against feh at rest
  animation  click on the open button -> overlay hidden, and the longest stall meanwhile

    viewer_bench.py [--runs N] [--only start,downloads,cpu,animation]

Needs root (the image host lives in a network namespace) and the programs that the test command
installs; QAT_BUILD_DIR and QAT_SOURCE_DIR say where the program and its sources are (run.sh sets
them). Prints a table at the end.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

SOURCE_DIR = os.environ.get("QAT_SOURCE_DIR", "")
BUILD_DIR = os.environ.get("QAT_BUILD_DIR", "")
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
import harness  # noqa: E402  (the end-to-end tests' sessions, program and image host)

PROBE = os.path.join(BUILD_DIR, "bench", "viewer", "viewer_probe")
PHOTO = os.path.join(SOURCE_DIR, "assets", "files", "initial_photo.png")
PHOTO_BOX = (225, 225)
VIEW_SWITCH = (90, 340)
OPEN_BUTTON = (225, 290)
OVERLAY = (75, 22, 300, 404)   # the card overlay's rectangle in the window
OUTSIDE_CARD = (90, 200)       # inside the overlay, left of the fortune card
PING_INTERVAL_US = 2000


def probe_start(session, command):
    out = subprocess.run([PROBE, "start", "--no-network", "450", "450", "1500", "--"] + command,
                         env=session.env, capture_output=True, text=True, timeout=60)
    values = {}
    for line in out.stdout.splitlines():
        key, _, rest = line.partition(" ")
        values.setdefault(key, rest)
    if "pid" in values:
        try:
            os.kill(int(values["pid"]), 9)
            os.waitpid(int(values["pid"]), 0)
        except (ProcessLookupError, ChildProcessError):
            pass
    if out.returncode != 0 or "frame" not in values:
        raise RuntimeError(f"{command[0]}: {out.stderr.strip()}")
    return float(values["map"]), float(values["frame"]), int(values["hwm"])


def bench_start(runs):
    session = harness.XSession()
    try:
        session.xdotool("mousemove", 0, 0)  # no tooltip over either window
        program, feh = [], []
        probe_start(session, [harness.PROGRAM])  # the page cache warm for both
        probe_start(session, ["feh", "-g", "450x450", PHOTO])
        for _ in range(runs):
            program.append(probe_start(session, [harness.PROGRAM]))
            time.sleep(0.2)
            feh.append(probe_start(session, ["feh", "-g", "450x450", PHOTO]))
            time.sleep(0.2)
    finally:
        session.close()
    print("start-up, ms from exec (map / first complete frame), peak memory in MB")
    for i, (p, f) in enumerate(zip(program, feh)):
        print(f"  run {i + 1}: program {p[0]:6.1f} / {p[1]:6.1f}  {p[2] / 1024:5.1f} MB   "
              f"feh {f[0]:6.1f} / {f[1]:6.1f}  {f[2] / 1024:5.1f} MB")
    med = lambda rows, i: statistics.median(r[i] for r in rows)  # noqa: E731
    return {
        "program frame ms": med(program, 1), "feh frame ms": med(feh, 1),
        "program map ms": med(program, 0), "feh map ms": med(feh, 0),
        "program hwm MB": med(program, 2) / 1024, "feh hwm MB": med(feh, 2) / 1024,
    }


class Pinger:
    """The ping probe, running in the background for a while."""

    def __init__(self, session, window, seconds, watch=None):
        args = [PROBE, "ping", window, str(int(seconds * 1000)), str(PING_INTERVAL_US)]
        if watch:
            args += [str(v) for v in watch]
        self.proc = subprocess.Popen(args, env=session.env, stdout=subprocess.PIPE, text=True)

    def result(self):
        out, _ = self.proc.communicate(timeout=120)
        pings, changes = [], []
        for line in out.splitlines():
            kind, a, b = line.split()
            if kind == "ping":
                pings.append((int(a), int(b)))
            else:
                changes.append((int(a), b))
        return pings, changes


def stalls(pings, begin=None, end=None):
    """Longest answer time in ms of the pings sent in [begin, end], and how many went unanswered."""
    chosen = [(s, r) for s, r in pings if (begin is None or s >= begin) and (end is None or s <= end)]
    if not chosen:
        raise RuntimeError("no pings were sent")
    lost = sum(1 for _, r in chosen if r < 0)
    times = sorted((r - s) / 1e6 for s, r in chosen if r >= 0)
    if not times:
        raise RuntimeError("the window answered no ping")
    return times[-1], times[len(times) * 99 // 100], statistics.median(times), lost, len(chosen)


def start_program(session, host):
    program = harness.Program(session, prefix=host.prefix)
    program.wait_for_window()
    time.sleep(0.5)
    return program


def mouse_away(session):
    session.xdotool("mousemove", 0, 0)


def bench_downloads(session, host, seconds=20):
    host.set_mode("big-jpeg")
    program = start_program(session, host)
    try:
        mouse_away(session)
        idle, _ = Pinger(session, program.window, 3).result()
        first = len(host.requests())
        pinger = Pinger(session, program.window, seconds)
        gx, gy, _, _ = program.geometry()
        session.xdotool("mousemove", gx + PHOTO_BOX[0], gy + PHOTO_BOX[1])
        end = time.monotonic() + seconds - 0.5
        while time.monotonic() < end:
            session.xdotool("click", "1")   # ignored while the last download still runs
            time.sleep(0.25)
        mouse_away(session)
        pings, _ = pinger.result()
        downloads = len(host.requests()) - first
    finally:
        program.stop()
    longest, p99, median, lost, sent = stalls(pings)
    base = stalls(idle)
    print(f"downloads: {downloads} of the 2000x2000 JPEG in {seconds} s; ping answers: longest "
          f"{longest:.1f} ms, 99th percentile {p99:.2f} ms, median {median:.2f} ms, {lost} of {sent} "
          f"unanswered (idle: longest {base[0]:.2f} ms)")
    return {"downloads": downloads, "stall ms": longest, "p99 ms": p99, "idle stall ms": base[0],
            "lost": lost}


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no VmRSS")


def shared_objects(pid):
    """The shared objects mapped into the process, and those of them that play sound."""
    with open(f"/proc/{pid}/maps") as f:
        names = {line.split()[-1] for line in f if ".so" in line.split()[-1]}
    sound = sorted(n for n in names if any(k in os.path.basename(n) for k in
                                           ("pulse", "asound", "sndfile", "FLAC", "vorbis", "opus",
                                            "mp3lame", "pipewire", "jack")))
    return len(names), sound


def feh_at_rest(session):
    """feh showing the same photo, settled: (resident MB, shared objects)."""
    feh = subprocess.Popen(["feh", "-g", "450x450", PHOTO], env=session.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.5)
        return resident_mb(feh.pid), shared_objects(feh.pid)[0]
    finally:
        feh.kill()
        feh.wait(5)


def bench_cpu(session, host, seconds=60):
    host.set_mode("ok")
    feh_rss, feh_objects = feh_at_rest(session)
    program = start_program(session, host)
    try:
        mouse_away(session)
        with open(f"/proc/{program.proc.pid}/comm") as f:
            if not f.read().startswith("quillo"):
                raise RuntimeError("the namespace's exec did not become the program")
        objects, sound = shared_objects(program.proc.pid)
        first = len(host.requests())
        rss_start = resident_mb(program.proc.pid)
        before, began = cpu_seconds(program.proc.pid), time.monotonic()
        # The first download comes with the first tick, 5 s after the start.
        harness.wait_until(lambda: len(host.requests()) > first, 10, what="the first download")
        time.sleep(1.0)
        rss_first = resident_mb(program.proc.pid)
        rss_objects = shared_objects(program.proc.pid)[0]
        time.sleep(max(0.0, seconds - (time.monotonic() - began)))
        used, wall = cpu_seconds(program.proc.pid) - before, time.monotonic() - began
        rss_end = resident_mb(program.proc.pid)
        downloads = len(host.requests()) - first
    finally:
        program.stop()
    share = 100 * used / wall
    print(f"idle CPU: {used * 1000:.0f} ms of processor time in {wall:.1f} s ({share:.2f}% of one "
          f"core), {downloads} downloads meanwhile")
    print(f"resident memory: {rss_start:.1f} MB before the first download ({objects} shared objects"
          f"{', sound: ' + ', '.join(sound) if sound else ', none for sound'}), {rss_first:.1f} MB "
          f"after it ({rss_objects} shared objects), {rss_end:.1f} MB after {downloads}; feh "
          f"{feh_rss:.1f} MB ({feh_objects} shared objects)")
    return {"cpu %": share, "cpu ms": used * 1000, "cpu downloads": downloads,
            "rss start MB": rss_start, "rss first MB": rss_first, "rss end MB": rss_end,
            "feh rss MB": feh_rss, "objects": objects, "feh objects": feh_objects,
            "sound objects": len(sound)}


def bench_animation(session, host, rounds):
    host.set_mode("ok")
    program = start_program(session, host)
    lengths, longest = [], []
    try:
        for _ in range(rounds):
            program.click(*VIEW_SWITCH)          # the card view
            mouse_away(session)
            time.sleep(0.6)
            before = program.window_shot().getpixel(OUTSIDE_CARD)
            gx, gy, _, _ = program.geometry()
            session.xdotool("mousemove", gx + OPEN_BUTTON[0], gy + OPEN_BUTTON[1])
            pinger = Pinger(session, program.window, 3.0, watch=OVERLAY)
            time.sleep(0.3)
            # xdotool's own start-up lies between these two; the click is somewhere in it.
            pressing = time.monotonic_ns()
            session.xdotool("click", "1")
            clicked = time.monotonic_ns()
            mouse_away(session)
            pings, changes = pinger.result()
            after = program.window_shot().getpixel(OUTSIDE_CARD)
            if not harness.close_enough(before, after, 8):
                raise RuntimeError(f"the overlay is still shown: {before} -> {after}")
            later = [at for at, _ in changes if at > pressing]
            if not later:
                raise RuntimeError("the animation did not run")
            # The first change is the click's first step (the button, strip and caption hidden);
            # the last is the overlay hidden.
            hidden = later[-1]
            lengths.append(((hidden - pressing) / 1e6, (hidden - clicked) / 1e6,
                            (hidden - later[0]) / 1e6))
            longest.append(stalls(pings, pressing, hidden)[0])
            program.click(*VIEW_SWITCH)          # back to the photo view
            mouse_away(session)
            time.sleep(0.6)
    finally:
        program.stop()
    print("animation, ms to the overlay hidden from before the click / after it / the first change "
          "on screen: " + ", ".join("%.0f/%.0f/%.0f" % v for v in lengths) +
          "; longest stall " + ", ".join(f"{v:.1f}" for v in longest) + " ms")
    return {"animation ms": statistics.median(v[0] for v in lengths),
            "animation shown ms": statistics.median(v[2] for v in lengths),
            "animation stall ms": max(longest)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--only", default="start,downloads,cpu,animation")
    args = parser.parse_args()
    parts = args.only.split(",")
    results = {}
    if "start" in parts:
        results.update(bench_start(args.runs))
    if {"downloads", "cpu", "animation"} & set(parts):
        if os.geteuid() != 0:
            raise SystemExit("the image host's network namespace needs root")
        session = harness.XSession()
        host = harness.ImageHost()
        try:
            if "downloads" in parts:
                results.update(bench_downloads(session, host))
            if "cpu" in parts:
                results.update(bench_cpu(session, host))
            if "animation" in parts:
                results.update(bench_animation(session, host, max(3, args.runs // 2)))
        finally:
            host.close()
            session.close()
    table(results)


def table(r):
    rows = []
    if "program frame ms" in r:
        rows.append(("start-up, exec -> first frame (median)",
                     f"{r['program frame ms']:.1f} ms vs feh {r['feh frame ms']:.1f} ms",
                     f"{r['program frame ms'] / r['feh frame ms']:.2f}x", "<= 1.0x"))
        rows.append(("peak memory VmHWM (median)",
                     f"{r['program hwm MB']:.1f} MB vs feh {r['feh hwm MB']:.1f} MB",
                     f"{r['program hwm MB'] / r['feh hwm MB']:.2f}x", "<= 1.5x"))
    if "stall ms" in r:
        rows.append(("longest stall, JPEG downloads back to back",
                     f"{r['downloads']} downloads", f"{r['stall ms']:.1f} ms", "<= 16 ms"))
    if "cpu %" in r:
        rows.append(("CPU over 60 s, photo view", f"{r['cpu ms']:.0f} ms", f"{r['cpu %']:.2f}%",
                     "<= 1%"))
    if "rss first MB" in r:
        rows.append(("shared objects mapped at start", f"feh {r['feh objects']}, "
                     f"{r['sound objects']} for sound", f"{r['objects']}", "<= 48, none for sound"))
        rows.append(("resident memory after the first download",
                     f"{r['rss first MB']:.1f} MB vs feh {r['feh rss MB']:.1f} MB",
                     f"{r['rss first MB'] / r['feh rss MB']:.2f}x", "<= 2.0x"))
        rows.append(("resident memory, first download -> last",
                     f"{r['rss first MB']:.1f} -> {r['rss end MB']:.1f} MB",
                     f"{r['rss end MB'] - r['rss first MB']:+.1f} MB", "flat"))
    if "animation ms" in r:
        rows.append(("animation, click -> overlay hidden (median)",
                     f"first change on screen +{r['animation shown ms']:.0f} ms",
                     f"{r['animation ms']:.0f} ms", "<= 1600 ms"))
        rows.append(("longest stall during the animation", "", f"{r['animation stall ms']:.1f} ms",
                     "<= 16 ms"))
    print()
    print(f"{'measure':46} {'figures':32} {'result':>10}  target")
    for name, figures, result, target in rows:
        print(f"{name:46} {figures:32} {result:>10}  {target}")


if __name__ == "__main__":
    main()
