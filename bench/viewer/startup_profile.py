"""Where the program's start-up time goes: the program sampled by `perf record` from exec until its
first frame is on the screen, each sample put in the stage of the program its stack shows.

    startup_profile.py [--runs N]

Prints, per stage, its share of the processor time (the samples, summed over the runs), that share
of the processor time of runs without sampling (which slows the program, the loading most, as
perf records every mapping), and when the stage was first and last seen in the sampled runs, in ms
after the first sample (about the exec). The
dynamic loader's own count of its work (LD_DEBUG=statistics) is printed below. QAT_BUILD_DIR and
QAT_SOURCE_DIR as for viewer_bench.py.
Below them, the moments of the program's stages in runs that are not sampled, caught by uprobes
(perf probe; needs root), in ms after the exec, beside the map and first frame that the probe
sees.
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.environ.get("QAT_SOURCE_DIR", "")
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
import harness  # noqa: E402

RATE = 8000  # samples a second
PROBE = os.path.join(os.environ.get("QAT_BUILD_DIR", ""), "bench", "viewer", "viewer_probe")

# The first stage whose pattern a sample's stack matches, searched from the outermost frame in.
STAGES = [
    ("dynamic loading and relocation before main", re.compile(r"^_dl_start|^dl_main")),
    ("libraries opened later (dlopen)", re.compile(r"^_dl_open|^dlopen|dl_open_worker")),
    ("opening the display (XCB)", re.compile(r"X11Display::Open|xcb_connect")),
    ("window creation, icon, show", re.compile(r"X11Window::Create|ShowWindow")),
    ("picture decoding (PNG by cairo, the rest by gdk-pixbuf)", re.compile(r"Picture::Decode")),
    ("text: fontconfig, pango layout, glyphs", re.compile(r"DrawText|pango_|^Fc")),
    ("compositing the frame (cairo/pixman)", re.compile(r"Composite")),
    ("showing the frame (shared memory put)", re.compile(r"Present|PutFrame|PutPixels")),
    ("elements built, other", re.compile(r"BuildMainWindow")),
    ("global objects", re.compile(r"BuildGlobals")),
    ("main, other", re.compile(r"^main$|ProgramInit|RunMessageLoop")),
]
OTHER = "exec and frames the unwinder could not place"


def record(session, data):
    proc = subprocess.Popen(["perf", "record", "-q", "-F", str(RATE), "--call-graph", "dwarf,32768",
                             "-o", data, "--", harness.PROGRAM], env=session.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    time.sleep(1.5)  # the first frame is long on the screen by then, and nothing else runs
    subprocess.run(["pkill", "-INT", "-P", str(proc.pid)])
    _, err = proc.communicate(timeout=30)
    if not os.path.exists(data):
        raise SystemExit(f"perf record ({proc.returncode}): {err.strip()}")


# Moments of one start-up, caught by uprobes (perf probe) without slowing it: (event, library or
# None for the program, symbol, at its return). Each event's first hit in the program counts.
MOMENTS = [
    ("main", None, "main", False),
    ("globals_built", None, "_ZN6viewer12BuildGlobalsEv", True),
    ("toolkit_ready", None, "_ZN2tk10InitializeERNS_11ContextMenuE", True),
    ("display_open", None, "_ZN2rt6detail10X11Display4OpenEv", False),
    ("display_ready", None, "_ZN2rt6detail10X11Display4OpenEv", True),
    ("window_made", None, "_ZN6viewer15BuildMainWindowEv", False),
    ("elements_built", None, "_ZN6viewer15BuildMainWindowEv", True),
    ("paint", None, "_ZN2tk6render8Renderer5PaintEv", False),
    ("painted", None, "_ZN2tk6render8Renderer5PaintEv", True),
]
MOMENT_TEXT = {
    "main": "exec -> main (loading, relocation, library constructors)",
    "globals_built": "global objects built",
    "toolkit_ready": "toolkit ready (fontconfig configuration, default font)",
    "display_open": "opening the display starts",
    "display_ready": "display open (atoms, keyboard map, extensions)",
    "window_made": "window created and mapped, icon set; elements start",
    "elements_built": "elements built (their pictures decoded)",
    "paint": "window shown and mapped; first paint starts",
    "painted": "first paint done (fonts, composite, sent to X)",
}


def library_path(name):
    out = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.strip().startswith(name + " ") and "x86-64" in line:
            return os.path.realpath(line.rsplit("=>", 1)[1].strip())
    raise SystemExit(f"{name} not found")


def timeline(session, runs):
    """Median ms after exec of each moment, with the probe's map and first frame."""
    subprocess.run(["perf", "probe", "-q", "-d", "qatbench:*"], capture_output=True)
    for event, library, symbol, at_return in MOMENTS:
        binary = library_path(library) if library else harness.PROGRAM
        point = f"qatbench:{event}={symbol}" + ("%return" if at_return else "")
        added = subprocess.run(["perf", "probe", "-q", "--no-demangle", "-x", binary, "-a", point],
                               capture_output=True, text=True)
        if added.returncode != 0:  # most often a function renamed in the program
            raise SystemExit(f"perf probe {point} in {binary}: {added.stderr.strip()}")
    seen = collections.defaultdict(list)
    try:
        for run in range(runs):
            data = os.path.join(tempfile.mkdtemp(prefix="qat-moments-"), "moments.data")
            perf = subprocess.Popen(["perf", "record", "-q", "-a", "-k", "CLOCK_MONOTONIC", "-e",
                                     "qatbench:*", "-o", data], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            time.sleep(1.0)  # perf's own start
            out = subprocess.run([PROBE, "start", "--no-network", "450", "450", "1500", "--",
                                  harness.PROGRAM], env=session.env, capture_output=True,
                                 text=True, timeout=60).stdout
            values = dict(line.split(" ", 1) for line in out.splitlines() if " " in line)
            pid, exec_ns = int(values["pid"]), int(values["exec_ns"])
            os.kill(pid, 9)
            perf.send_signal(2)
            perf.wait(30)
            script = subprocess.run(["perf", "script", "-i", data, "-F", "pid,time,event"],
                                    capture_output=True, text=True).stdout
            first = {}
            for line in script.splitlines():
                fields = line.split()
                if len(fields) < 3 or int(fields[0]) != pid:
                    continue
                event = fields[2].split(":")[1].rstrip(":").replace("__return", "")
                first.setdefault(event, float(fields[1].rstrip(":")) * 1000 - exec_ns / 1e6)
            for event, ms in first.items():
                seen[event].append(ms)
            seen["window mapped (seen by the probe)"].append(float(values["map"]))
            seen["first complete frame on screen (probe)"].append(float(values["frame"]))
    finally:
        subprocess.run(["perf", "probe", "-q", "-d", "qatbench:*"], capture_output=True)
    return seen


def task_clock_ms(session):
    """The processor time of one run without sampling: perf's counters alone hardly slow it."""
    out = os.path.join(tempfile.mkdtemp(prefix="qat-stat-"), "stat.txt")
    proc = subprocess.Popen(["perf", "stat", "-x,", "-e", "task-clock", "-o", out, "--",
                             harness.PROGRAM], env=session.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.5)
    subprocess.run(["pkill", "-INT", "-P", str(proc.pid)])
    proc.wait(30)
    with open(out) as f:
        for line in f:
            fields = line.split(",")
            if len(fields) > 2 and fields[2].startswith("task-clock"):
                return float(fields[0])
    raise SystemExit("perf stat counted nothing")


def samples(data):
    out = subprocess.run(["perf", "script", "-i", data, "-F", "time,ip,sym"],
                         capture_output=True, text=True).stdout
    for block in out.split("\n\n"):
        lines = [l.strip() for l in block.strip().splitlines()]
        if not lines:
            continue
        head = re.match(r"([0-9.]+):", lines[0])
        if not head:
            continue
        frames = [l.split(None, 1)[1] for l in lines[1:] if " " in l]
        frames = [f.replace(" (inlined)", "") for f in frames]
        yield float(head.group(1)), list(reversed(frames))  # outermost first


def stage_of(frames):
    for name, pattern in STAGES:
        if any(pattern.search(f) for f in frames):
            return name
    return OTHER


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    cpu = collections.Counter()
    first, last = {}, {}
    tmp = tempfile.mkdtemp(prefix="qat-profile-")
    session = harness.XSession()
    try:
        session.xdotool("mousemove", 0, 0)
        for run in range(args.runs):
            data = os.path.join(tmp, f"perf-{run}.data")
            record(session, data)
            points = list(samples(data))
            if not points:
                raise SystemExit("perf recorded nothing (is perf_event_open allowed?)")
            begin = points[0][0]
            for at, frames in points:
                name = stage_of(frames)
                cpu[name] += 1
                ms = (at - begin) * 1000
                first.setdefault((name, run), ms)
                last[(name, run)] = ms
        moments = timeline(session, args.runs)
        plain = sorted(task_clock_ms(session) for _ in range(args.runs))[args.runs // 2]
        env = dict(session.env, LD_DEBUG="statistics")
        proc = subprocess.Popen([harness.PROGRAM], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True)
        time.sleep(1.0)
        proc.kill()
        loader = [l.split(":", 1)[1].strip() for l in proc.stderr.read().splitlines()
                  if "time" in l or "number of relocations:" in l]
    finally:
        session.close()
        subprocess.run(["rm", "-rf", tmp])
    total = sum(cpu.values()) / RATE * 1000 / args.runs
    print(f"processor time from exec to well after the first frame: {total:.1f} ms a run sampled, "
          f"{plain:.1f} ms without sampling (median task-clock); 'scaled' is a stage's share of "
          f"the samples times the latter")
    print(f"{'stage':52} {'share':>6} {'scaled':>7} {'first seen':>11} {'last seen':>10}")
    for name in [n for n, _ in STAGES] + [OTHER]:
        if not cpu[name]:
            continue
        ms = cpu[name] / RATE * 1000 / args.runs
        starts = sorted(v for (n, _), v in first.items() if n == name)
        ends = sorted(v for (n, _), v in last.items() if n == name)
        share = ms / total
        print(f"{name:52} {100 * share:5.1f}% {share * plain:7.1f} {starts[len(starts) // 2]:11.1f} {ends[len(ends) // 2]:10.1f}")
    print()
    print(f"moments of a start-up, ms after exec (median of {args.runs}; uprobes, unslowed)")
    order = [e for e, *_ in MOMENTS] + ["window mapped (seen by the probe)",
                                        "first complete frame on screen (probe)"]
    for event in order:
        if moments.get(event):
            values = sorted(moments[event])
            print(f"  {values[len(values) // 2]:7.1f}  {MOMENT_TEXT.get(event, event)}")
    print("dynamic loader (LD_DEBUG=statistics, clock cycles): " + "; ".join(loader))


if __name__ == "__main__":
    main()
