#!/usr/bin/env python3
"""The stand-in host's fixed cost, timed as whole processes against sox on the same file.

Makes a stereo 44.1 kHz 16-bit pink-noise file (60 s by default) and times, best of several runs,
the CPU (user + system) and peak memory of:
  sox IN OUT                                   a plain copy: the floor any file tool pays
  plexima-host render IN OUT                   no slot active: the host's own cost
  plexima-host describe
  plexima-host render IN OUT --set 0..7=0.5    eight slots running their default engines
and reports each against its target (render within 2x the copy, describe under 50 ms, eight
slots under 64 MiB). The machine may be shared: figures are the best of the runs, not a mean.

usage: bench/host_fixed_cost.py [--host PATH] [--seconds S] [--runs N]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def run(argv, tmp):
    """CPU seconds and peak resident MiB of one run of argv (no shell); None when it failed.

    GNU time reports the child's own peak: a child forked from this interpreter would count the
    interpreter's pages too."""
    report = os.path.join(tmp, "usage.txt")
    with open(os.devnull, "wb") as null:
        code = subprocess.call(["/usr/bin/time", "-f", "%U %S %M", "-o", report] + argv, stdout=null, stderr=null)
    if code != 0:
        return None
    with open(report) as f:
        user, system, peak = f.read().split()[-3:]
    return float(user) + float(system), int(peak) / 1024.0


def best(argv, runs, tmp):
    results = [run(argv, tmp) for _ in range(runs)]
    if any(r is None for r in results):
        return None
    return min(r[0] for r in results), min(r[1] for r in results)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default=os.path.join(here, "..", "build", "release", "Host", "plexima-host"))
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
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
        figures = {}
        print(f"{args.seconds:g} s stereo 44.1 kHz 16-bit pink noise, best of {args.runs} runs (shared machine: noisy)")
        print(f"{'':30s} {'CPU s':>8s} {'peak MiB':>9s} {'x sox':>7s}")
        for name, argv in rows:
            figures[name] = best(argv, args.runs, tmp)
            if figures[name] is None:
                print(f"{name:30s} failed")
                continue
            cpu, peak = figures[name]
            ratio = cpu / figures["sox copy"][0] if figures.get("sox copy") else float("nan")
            print(f"{name:30s} {cpu:8.3f} {peak:9.1f} {ratio:7.2f}")

    def verdict(ok):
        return "met" if ok else "MISSED"

    sox = figures.get("sox copy")
    render = figures.get("render, no slot active")
    describe = figures.get("describe")
    eight = figures.get("render, eight default slots")
    if sox and render:
        print(f"target render <= 2x sox CPU: {render[0] / sox[0]:.2f}x, {verdict(render[0] <= 2 * sox[0])}")
    if describe:
        print(f"target describe < 50 ms CPU: {describe[0] * 1000:.0f} ms, {verdict(describe[0] < 0.05)}")
    if eight:
        print(f"target eight slots < 64 MiB peak: {eight[1]:.1f} MiB, {verdict(eight[1] < 64)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
