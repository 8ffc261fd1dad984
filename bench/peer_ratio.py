#!/usr/bin/env python3
"""One engine against its Calf peer, both on one core, in many alternating rounds.

Our engine is timed in-process by the benchmark (its CPU ns per stereo 64-sample block, times the
blocks of the file); the peer as a whole lv2file process on a stereo 44.1 kHz 16-bit noise file,
less lv2file's run of a light Calf plug-in bypassed on the same file, so that start-up and file
input and output cancel out. The file is ten minutes long by default: on a minute the peer's
work is a tenth of lv2file's own and drowns in its run-to-run noise. Every run of a round (each
benchmark binary given, the peer, the copy) is pinned to the same core and the rounds alternate
their order, so a change in the machine's load reaches both sides alike. Prints per round and
then the median and spread (quartiles, extremes) of our ns per block, the peer's seconds and the
ratio ours / peer (below 1: ours costs less), with the load average before and after, and the
verdict against --target.

Several --bench binaries (say a build before a change and one after) are timed in the same rounds.

usage: bench/peer_ratio.py [--bench PATH[=LABEL]]... [--engine NAME] [--plugin NAME] [--core N]
                           [--rounds N] [--seconds S] [--target R]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from host_fixed_cost import cpu_seconds

RATE = 44100
BLOCK = 64
CALF = "http://calf.sourceforge.net/plugins/"


def ns_per_block(bench, engine, min_time):
    """CPU ns per block of the benchmark named engine; None when it failed or did not run."""
    run = subprocess.run([bench, f"--benchmark_filter=^{engine}$", f"--benchmark_min_time={min_time}",
                          "--benchmark_format=json"], capture_output=True, text=True)
    if run.returncode != 0:
        return None
    try:
        rows = json.loads(run.stdout)["benchmarks"]
    except (ValueError, KeyError):
        return None
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    for row in rows:
        if row.get("name") == engine and "error_occurred" not in row:
            return row["cpu_time"] * scale[row.get("time_unit", "ns")]
    return None


def spread(values):
    """Median, quartiles and extremes of a list, as text."""
    values = sorted(values)
    if len(values) >= 4:
        q1, _, q3 = statistics.quantiles(values, n=4)
    else:
        q1, q3 = values[0], values[-1]
    return statistics.median(values), f"IQR {q1:.4g}..{q3:.4g}, range {values[0]:.4g}..{values[-1]:.4g}"


def load_text():
    one, five, fifteen = os.getloadavg()
    return f"load average {one:.2f}, {five:.2f}, {fifteen:.2f}"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", action="append", default=[],
                        help="benchmark binary, optionally PATH=LABEL; repeat to compare builds "
                             "(default build/release/bench/plexima-bench)")
    parser.add_argument("--engine", default="Engine/Flanger", help="benchmark name of our engine")
    parser.add_argument("--plugin", default="Flanger", help="the Calf plug-in of the peer")
    parser.add_argument("--core", type=int, default=5, help="the one core every run is pinned to")
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--seconds", type=float, default=600.0, help="length of the peer's file")
    parser.add_argument("--min-time", default="0.3", help="benchmark seconds per measurement of ours")
    parser.add_argument("--target", type=float, default=0.8, help="the ratio ours / peer to stay within")
    args = parser.parse_args()

    benches = []
    for item in args.bench or [os.path.join(here, "..", "build", "release", "bench", "plexima-bench")]:
        path, _, label = item.partition("=")
        benches.append((label or path, path))
    for label, path in benches:
        if not os.access(path, os.X_OK):
            print(f"no benchmark binary at {path}: build plexima-bench first")
            return 1
    if shutil.which("sox") is None or shutil.which("lv2file") is None:
        print("sox or lv2file is not installed: no peer to compare against")
        return 0
    os.sched_setaffinity(0, {args.core})  # the runs started from here inherit the core

    frames = int(args.seconds * RATE)
    blocks = frames / BLOCK
    with tempfile.TemporaryDirectory(prefix="plexima-peer-ratio-") as tmp:
        source = os.path.join(tmp, "in.wav")
        out = os.path.join(tmp, "out.wav")
        subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", source, "synth", str(args.seconds),
                        "whitenoise", "vol", "0.5"], check=True)
        lv2 = ["lv2file", "--ignore-clipping", "-i", source, "-o", out]
        effect = lv2 + [CALF + args.plugin]
        copy = lv2 + ["-p", "bypass:1", CALF + "StereoTools"]
        if cpu_seconds(effect) is None or cpu_seconds(copy) is None:
            print(f"lv2file cannot run Calf {args.plugin}: no peer to compare against")
            return 0

        print(f"{args.engine} against Calf {args.plugin}: {args.seconds:g} s stereo {RATE} Hz noise, "
              f"{args.rounds} rounds, every run on core {args.core}")
        print(f"before: {load_text()}")
        ours = {label: [] for label, _ in benches}
        peer = []
        ratios = {label: [] for label, _ in benches}
        for k in range(args.rounds):
            # Alternate which side runs first, and the peer's effect and copy runs.
            runs = [("bench", label, path) for label, path in benches] + [("peer", None, None)]
            if k % 2:
                runs.reverse()
            spent = {}
            peer_s = None
            for kind, label, path in runs:
                if kind == "bench":
                    spent[label] = ns_per_block(path, args.engine, args.min_time)
                else:
                    pair = (effect, copy) if k % 2 == 0 else (copy, effect)
                    a, b = (cpu_seconds(argv) for argv in pair)
                    if a is not None and b is not None:
                        peer_s = (a - b) if k % 2 == 0 else (b - a)
            if peer_s is None or any(v is None for v in spent.values()):
                print(f"round {k + 1}: a run failed")
                return 1
            peer.append(peer_s)
            line = [f"round {k + 1:2d}: peer {peer_s * 1000:7.2f} ms"]
            for label, _ in benches:
                ours_s = spent[label] * blocks * 1e-9
                ours[label].append(spent[label])
                if peer_s > 0:
                    ratios[label].append(ours_s / peer_s)
                line.append(f"{label}: {spent[label]:6.0f} ns/block = {ours_s * 1000:6.2f} ms, "
                            f"ratio {ours_s / peer_s if peer_s > 0 else float('nan'):.3f}")
            print("; ".join(line), flush=True)
        print(f"after: {load_text()}")

        peer_median, peer_spread = spread([p * 1000 for p in peer])
        print(f"peer Calf {args.plugin} beyond its copy: median {peer_median:.2f} ms ({peer_spread}); "
              f"{peer_median * 1e6 / blocks:.0f} ns per 64-sample block")
        for label, _ in benches:
            ns_median, ns_spread = spread(ours[label])
            print(f"{label}: median {ns_median:.0f} ns per 64-sample block ({ns_spread}); "
                  f"{ns_median * blocks * 1e-6:.2f} ms for the file")
            if not ratios[label]:
                print(f"{label}: the peer cost no more than its copy in any round: no ratio")
                continue
            r_median, r_spread = spread(ratios[label])
            verdict = "holds" if r_median <= args.target else "does NOT hold"
            print(f"{label}: ratio ours / peer median {r_median:.3f} ({r_spread}) over {len(ratios[label])} "
                  f"rounds; target {args.target:g}x {verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
