#!/usr/bin/env python3
"""The stand-in host's fixed cost, timed as whole processes against sox on the same file.

Makes a stereo 44.1 kHz 16-bit pink-noise file (60 s by default) and times, the median of several
runs, the CPU (user + system) and peak memory of:
  sox IN OUT                                   a plain copy: the floor any file tool pays
  plexima-host render IN OUT                   no slot active: the host's own cost
  plexima-host describe
  plexima-host render IN OUT --set 0..7=0.5    eight slots running their default engines
and reports each against its target (render within 2x the copy, describe under 10 ms, eight
slots under 20 MiB), with the spread of the CPU figures (lowest..highest run). The machine may be shared: the rows' runs take turns, so that a change in
the load reaches every row alike, and --core pins every run to one core.

usage: bench/host_fixed_cost.py [--host PATH] [--seconds S] [--runs N] [--core N]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile


def cpu_seconds(argv):
    """CPU seconds (user + system, to the microsecond) of one run of argv (no shell); None when it
    failed."""
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(argv, stdout=null, stderr=null)
        _, status, usage = os.wait4(child.pid, 0)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        return None
    return usage.ru_utime + usage.ru_stime


def peak_mib(argv, tmp):
    """Peak resident MiB of one run of argv; None when it failed.

    GNU time reports the child's own peak: a child started from this interpreter would count the
    interpreter's pages too."""
    report = os.path.join(tmp, "usage.txt")
    with open(os.devnull, "wb") as null:
        code = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", report] + argv, stdout=null, stderr=null)
    if code != 0:
        return None
    with open(report) as f:
        return int(f.read().split()[-1]) / 1024.0


def medians(rows, runs, tmp):
    """Per row the median CPU seconds and peak MiB of its runs; None for a row that failed."""
    cpu = {name: [] for name, _ in rows}
    peak = {name: [] for name, _ in rows}
    for _ in range(runs):
        for name, argv in rows:
            cpu[name].append(cpu_seconds(argv))
            peak[name].append(peak_mib(argv, tmp))
    figures = {}
    for name, _ in rows:
        if any(x is None for x in cpu[name] + peak[name]):
            figures[name] = None
        else:
            figures[name] = (statistics.median(cpu[name]), statistics.median(peak[name]), min(cpu[name]),
                             max(cpu[name]))
    return figures


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default=os.path.join(here, "..", "build", "release", "Host", "plexima-host"))
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--runs", type=int, default=9)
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
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", str(args.seconds),
                        "pinknoise", "vol", "0.5"], check=True)
        out = os.path.join(tmp, "out.wav")
        slots = []
        for knob in range(8):
            slots += ["--set", f"{knob}=0.5"]
        rows = [
            ("sox copy", ["sox", source, out]),
            ("render, no slot active", [args.host, "render", source, out]),
            ("describe", [args.host, "describe"]),
            ("render, eight default slots", [args.host, "render", source, out] + slots),
        ]
        pinned = f", pinned to core {args.core}" if args.core is not None else ""
        print(f"{args.seconds:g} s stereo 44.1 kHz 16-bit pink noise, median of {args.runs} runs{pinned}; "
              f"load average {os.getloadavg()[0]:.1f}")
        print(f"{'':30s} {'CPU ms':>8s} {'spread':>13s} {'peak MiB':>9s} {'x sox':>7s}")
        figures = medians(rows, args.runs, tmp)
        for name, argv in rows:
            if figures[name] is None:
                print(f"{name:30s} failed")
                continue
            cpu, peak, low, high = figures[name]
            ratio = cpu / figures["sox copy"][0] if figures.get("sox copy") else float("nan")
            print(f"{name:30s} {cpu * 1e3:8.1f} {low * 1e3:6.1f}..{high * 1e3:5.1f} {peak:9.1f} {ratio:7.2f}")
        print(f"load average after the runs {os.getloadavg()[0]:.1f}")

    def verdict(ok):
        return "met" if ok else "MISSED"

    sox = figures.get("sox copy")
    render = figures.get("render, no slot active")
    describe = figures.get("describe")
    eight = figures.get("render, eight default slots")
    if sox and render:
        print(f"target render <= 2x sox CPU: {render[0] / sox[0]:.2f}x, {verdict(render[0] <= 2 * sox[0])}")
    if describe:
        print(f"target describe < 10 ms CPU: {describe[0] * 1000:.1f} ms, {verdict(describe[0] < 0.01)}")
    if eight:
        print(f"target eight slots < 20 MiB peak: {eight[1]:.1f} MiB, {verdict(eight[1] < 20)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
