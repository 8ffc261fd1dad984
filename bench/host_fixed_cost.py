#!/usr/bin/env python3
"""The stand-in host's fixed cost, timed as whole processes against sox on the same file.

Makes a stereo 44.1 kHz pink-noise file (300 s of 24-bit samples by default) and times, the best
and the median of several runs, the CPU (user + system), the wall-clock time and the peak memory
of:
  sox IN OUT                                   a plain copy: the floor any file tool pays
  plexima-host render IN OUT                   no slot active: the host's own cost, OUT new
  plexima-host render IN OUT, OUT there        the same over an existing file, which the render
                                               syncs to the disk before its rename (and the folder
                                               after)
  the same, no sync                            the same replacement with fsync and fdatasync made
                                               no-ops by a preloaded library the bench builds (with
                                               cc): the difference from the row above is the sync's
  plexima-host describe
  plexima-host render IN OUT --set 0..7=0.5    eight slots running their default engines
and reports each against its target (render within 2x the copy, by the best runs; describe under
10 ms and eight slots under 20 MiB, by the medians), with the spread of the CPU figures
(lowest..highest run), what the sync costs and what replacing an existing file costs without it.
The files go to the temporary folder (TMPDIR), whose disk the sync meets. The machine may be
shared: the rows' runs take turns, so that a change in the load reaches every row alike (the
sync's cost is the median of each turn's difference), and --core pins every run to one core; the
best run is the one the load disturbed least. --compare adds the render without a slot of another
build (the tree before a change), into a new file and over an existing one, to the same turns.

usage: bench/host_fixed_cost.py [--host PATH] [--compare PATH[=LABEL]]... [--seconds S] [--bits 16|24] [--runs N]
                                [--core N]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def cpu_seconds(argv, env=None):
    """CPU seconds (user + system, to the microsecond) and wall-clock seconds of one run of argv
    (no shell) in the environment given (this one's by default); None when it failed."""
    with open(os.devnull, "wb") as null:
        started = time.monotonic()
        child = subprocess.Popen(argv, stdout=null, stderr=null, env=env)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - started
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        return None
    return usage.ru_utime + usage.ru_stime, wall


def peak_mib(argv, tmp, env=None):
    """Peak resident MiB of one run of argv; None when it failed.

    GNU time reports the child's own peak: a child started from this interpreter would count the
    interpreter's pages too."""
    report = os.path.join(tmp, "usage.txt")
    with open(os.devnull, "wb") as null:
        code = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", report] + argv, stdout=null, stderr=null, env=env)
    if code != 0:
        return None
    with open(report) as f:
        return int(f.read().split()[-1]) / 1024.0


def medians(rows, runs, tmp):
    """Per row the median CPU seconds and peak MiB of its runs, the lowest and highest CPU seconds,
    the median wall-clock seconds, and the CPU and wall-clock seconds of each run in turn; None for a
    row that failed. A row's output named to be new is removed before each of its runs (untimed); a
    row may name its own environment."""
    cpu = {row[0]: [] for row in rows}
    wall = {row[0]: [] for row in rows}
    peak = {row[0]: [] for row in rows}
    for _ in range(runs):
        for name, argv, new, *env in rows:
            env = env[0] if env else None
            if new and os.path.exists(new):
                os.remove(new)
            timed = cpu_seconds(argv, env)
            cpu[name].append(timed and timed[0])
            wall[name].append(timed and timed[1])
            if new and os.path.exists(new):
                os.remove(new)
            peak[name].append(peak_mib(argv, tmp, env))
    figures = {}
    for name in cpu:
        if any(x is None for x in cpu[name] + peak[name]):
            figures[name] = None
        else:
            figures[name] = (statistics.median(cpu[name]), statistics.median(peak[name]), min(cpu[name]),
                             max(cpu[name]), statistics.median(wall[name]), cpu[name], wall[name])
    return figures


def no_sync_environment(tmp):
    """This environment with a library preloaded that makes fsync and fdatasync do nothing, built
    here with cc; None where no compiler builds it."""
    compiler = shutil.which("cc")
    if compiler is None:
        return None
    source = os.path.join(tmp, "nosync.c")
    library = os.path.join(tmp, "nosync.so")
    with open(source, "w") as f:
        f.write("int fsync(int fd) { (void)fd; return 0; }\nint fdatasync(int fd) { (void)fd; return 0; }\n")
    if subprocess.call([compiler, "-shared", "-fPIC", "-O2", "-o", library, source]) != 0:
        return None
    env = dict(os.environ)
    env["LD_PRELOAD"] = library
    return env


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default=os.path.join(here, "..", "build", "release", "Host", "plexima-host"))
    parser.add_argument("--compare", action="append", default=[], metavar="PATH[=LABEL]",
                        help="another plexima-host to render with (repeatable)")
    parser.add_argument("--seconds", type=float, default=300.0)
    parser.add_argument("--bits", type=int, choices=(16, 24), default=24)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--core", type=int, default=None, help="pin every run to this core")
    args = parser.parse_args()
    if args.core is not None:
        os.sched_setaffinity(0, {args.core})
    if shutil.which("sox") is None or not os.access("/usr/bin/time", os.X_OK):
        print("sox or GNU time is not installed: nothing to compare against")
        return 0
    if not os.access(args.host, os.X_OK):
        print(f"no host at {args.host}: build plexima-host first")
        return 1

    with tempfile.TemporaryDirectory(prefix="plexima-host-cost-") as tmp:
        source = os.path.join(tmp, "in.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", str(args.bits), source, "synth", str(args.seconds),
                        "pinknoise", "vol", "0.5"], check=True)
        out = os.path.join(tmp, "out.wav")
        new = os.path.join(tmp, "new.wav")
        slots = []
        for knob in range(8):
            slots += ["--set", f"{knob}=0.5"]
        rows = [
            ("sox copy", ["sox", source, out], None),
            ("render, no slot active", [args.host, "render", source, new], new),
            ("render over an existing file", [args.host, "render", source, out], None),
            ("describe", [args.host, "describe"], None),
            ("render, eight default slots", [args.host, "render", source, out] + slots, None),
        ]
        no_sync = no_sync_environment(tmp)
        if no_sync is None:
            print("no C compiler (cc) to build the library that turns the sync off: the sync's cost is not measured")
        else:
            rows.insert(3, ("the same, no sync", [args.host, "render", source, out], None, no_sync))
        for other in args.compare:
            path, _, label = other.partition("=")
            label = label or os.path.basename(path)
            rows.insert(2, (f"render, no slot ({label})", [path, "render", source, new], new))
            rows.insert(4, (f"over an existing file ({label})", [path, "render", source, out], None))
        pinned = f", pinned to core {args.core}" if args.core is not None else ""
        print(f"{args.seconds:g} s stereo 44.1 kHz {args.bits}-bit pink noise, {args.runs} runs{pinned}; "
              f"load average {os.getloadavg()[0]:.1f}")
        print(f"{'':30s} {'best ms':>8s} {'x sox':>6s} {'median ms':>10s} {'x sox':>6s} {'spread':>15s} {'peak MiB':>9s} "
              f"{'wall ms':>8s}")
        # The existing file is there before the first run over it.
        subprocess.run(["sox", source, out], check=True)
        figures = medians(rows, args.runs, tmp)
        for name, *_ in rows:
            if figures[name] is None:
                print(f"{name:30s} failed")
                continue
            cpu, peak, low, high, wall, _, _ = figures[name]
            sox = figures.get("sox copy")
            best_ratio = low / sox[2] if sox else float("nan")
            ratio = cpu / sox[0] if sox else float("nan")
            print(f"{name:30s} {low * 1e3:8.1f} {best_ratio:6.2f} {cpu * 1e3:10.1f} {ratio:6.2f} "
                  f"{low * 1e3:7.1f}..{high * 1e3:6.1f} {peak:9.1f} {wall * 1e3:8.1f}")
        print(f"load average after the runs {os.getloadavg()[0]:.1f}")

    def verdict(ok):
        return "met" if ok else "MISSED"

    sox = figures.get("sox copy")
    render = figures.get("render, no slot active")
    describe = figures.get("describe")
    eight = figures.get("render, eight default slots")
    if sox and render:
        print(f"target render <= 2x sox CPU, best runs: {render[2] / sox[2]:.2f}x, {verdict(render[2] <= 2 * sox[2])} "
              f"(medians {render[0] / sox[0]:.2f}x)")
    fresh = figures.get("render, no slot active")
    over = figures.get("render over an existing file")
    unsynced = figures.get("the same, no sync")
    if over and unsynced:
        # Run against run of the same turn, so that a change in the load between turns cancels.
        walls = [(a - b) * 1e3 for a, b in zip(over[6], unsynced[6])]
        cpus = [(a - b) * 1e3 for a, b in zip(over[5], unsynced[5])]
        print(f"the sync of a render over an existing file: {statistics.median(walls):+.1f} ms wall-clock "
              f"({min(walls):+.1f}..{max(walls):+.1f}), {statistics.median(cpus):+.1f} ms CPU (the same replacement "
              f"with and without it, the median of the differences of each turn's two runs)")
    if fresh and (unsynced or over):
        replaced, how = (unsynced, "without the sync") if unsynced else (over, "synced")
        print(f"a render over an existing file, {how}: {(replaced[4] - fresh[4]) * 1e3:+.1f} ms wall-clock, "
              f"{(replaced[0] - fresh[0]) * 1e3:+.1f} ms CPU against a new file (medians)")
    if describe:
        print(f"target describe < 10 ms CPU: {describe[0] * 1000:.1f} ms, {verdict(describe[0] < 0.01)}")
    if eight:
        print(f"target eight slots < 20 MiB peak: {eight[1]:.1f} MiB, {verdict(eight[1] < 20)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
