#!/usr/bin/env python3
"""One engine against its Calf peer, both on one core, in many alternating rounds.

Our engine is timed in-process by the benchmark (its CPU ns per stereo 64-sample block, times the
blocks of the file): an Engine/... entry gives the engine with the bench that drives it, a peer
suite's entry (Filters/..., Peers/...) the engine on the same blocks as the in-process peer, less an
idle engine on the same bench. The peer is timed by two methods:
  process     a whole lv2file process on a stereo 44.1 kHz 16-bit noise file, less lv2file's run
              of a light Calf plug-in bypassed on the same file, so that start-up and file input
              and output cancel out. The file is ten minutes long by default: on a minute the
              peer's work is a tenth of lv2file's own and drowns in its run-to-run noise.
  in-process  the benchmark's Calf/<plug-in> entry: the plug-in through lilv on the same 64-frame
              blocks of noise as our engines, less a bypassed Calf plug-in on those blocks (the
              first --bench binary's; none when it was built without lilv).
Every run of a round (each benchmark binary given, the peer's runs) is pinned to the same core and
the rounds alternate their order, so a change in the machine's load reaches both sides alike.
Prints per round and then the median and spread (quartiles, extremes) of our ns per block, the
peer's figures and the ratio ours / peer by each method (below 1: ours costs less), with the load
average before and after, and the verdict against --target.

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
SUITE_SECONDS = 60  # the peer suites' file
CALF = "http://calf.sourceforge.net/plugins/"


def benchmark_rows(bench, pattern, *options):
    """The JSON rows of the benchmark binary's entries matching pattern; None when it failed."""
    run = subprocess.run([bench, f"--benchmark_filter={pattern}", "--benchmark_format=json", *options],
                         capture_output=True, text=True)
    if run.returncode != 0:
        return None
    try:
        return json.loads(run.stdout)["benchmarks"]
    except (ValueError, KeyError):
        return None


def ns_per_block(bench, engine, min_time):
    """CPU ns per block of the benchmark named engine; None when it failed or did not run. A peer-suite
    entry (Filters/..., Peers/...) gives its file's CPU seconds beyond an idle engine (ours_s), taken
    per block."""
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    for row in benchmark_rows(bench, f"^{engine}(/real_time)?$", f"--benchmark_min_time={min_time}") or []:
        if row.get("name") in (engine, engine + "/real_time") and "error_occurred" not in row:
            if "ours_s" in row:
                return row["ours_s"] * 1e9 / (SUITE_SECONDS * RATE // BLOCK)
            return row["cpu_time"] * scale[row.get("time_unit", "ns")]
    return None


def calf_in_process(bench, plugin):
    """The benchmark's in-process figure of the Calf plug-in, ns per 64-frame block beyond a bypassed
    plug-in; None when the binary has no lilv or the plug-in does not load."""
    for row in benchmark_rows(bench, f"^Calf/{plugin}/") or []:
        if row.get("name", "").startswith(f"Calf/{plugin}/") and "error_occurred" not in row:
            return row.get("ns_per_block")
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
    parser.add_argument("--engine", default="Engine/Flanger",
                        help="benchmark name of our engine (an Engine/ entry, or a peer suite's, say "
                             "Filters/Flanger/swept)")
    parser.add_argument("--plugin", default="Flanger", help="the Calf plug-in of the peer")
    parser.add_argument("--core", type=int, default=5, help="the one core every run is pinned to")
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--seconds", type=float, default=600.0, help="length of the peer's file")
    parser.add_argument("--min-time", default="0.3", help="benchmark seconds per measurement of ours")
    parser.add_argument("--target", type=float, default=0.7, help="the ratio ours / peer to stay within")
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

        in_process = calf_in_process(benches[0][1], args.plugin) is not None
        print(f"{args.engine} against Calf {args.plugin}: {args.seconds:g} s stereo {RATE} Hz noise, "
              f"{args.rounds} rounds, every run on core {args.core}")
        print("methods: ours in-process (benchmark, ns per 64-frame block); peer 'process' = lv2file less its "
              "bypassed copy run; peer 'in-process' = lilv on 64-frame blocks less a bypassed plug-in"
              + ("" if in_process else " (not available: no lilv in the benchmark binary)"))
        print(f"before: {load_text()}")
        ours = {label: [] for label, _ in benches}
        peer = []
        peer_inproc = []
        ratios = {label: [] for label, _ in benches}
        ratios_inproc = {label: [] for label, _ in benches}
        for k in range(args.rounds):
            # Alternate which side runs first, and the peer's effect and copy runs.
            runs = [("bench", label, path) for label, path in benches] + [("peer", None, None)]
            if in_process:
                runs.append(("inproc", None, None))
            if k % 2:
                runs.reverse()
            spent = {}
            peer_s = None
            inproc_ns = None
            for kind, label, path in runs:
                if kind == "bench":
                    spent[label] = ns_per_block(path, args.engine, args.min_time)
                elif kind == "inproc":
                    inproc_ns = calf_in_process(benches[0][1], args.plugin)
                else:
                    pair = (effect, copy) if k % 2 == 0 else (copy, effect)
                    a, b = (cpu_seconds(argv) for argv in pair)
                    if a is not None and b is not None:
                        peer_s = (a - b) if k % 2 == 0 else (b - a)
            if peer_s is None or any(v is None for v in spent.values()) or (in_process and inproc_ns is None):
                print(f"round {k + 1}: a run failed")
                return 1
            peer.append(peer_s)
            line = [f"round {k + 1:2d}: peer process {peer_s * 1000:7.2f} ms"]
            if in_process:
                peer_inproc.append(inproc_ns)
                line[0] += f", in-process {inproc_ns:6.0f} ns/block"
            for label, _ in benches:
                ours_s = spent[label] * blocks * 1e-9
                ours[label].append(spent[label])
                if peer_s > 0:
                    ratios[label].append(ours_s / peer_s)
                text = (f"{label}: {spent[label]:6.0f} ns/block = {ours_s * 1000:6.2f} ms, "
                        f"ratio process {ours_s / peer_s if peer_s > 0 else float('nan'):.3f}")
                if in_process and inproc_ns > 0:
                    ratios_inproc[label].append(spent[label] / inproc_ns)
                    text += f", in-process {spent[label] / inproc_ns:.3f}"
                line.append(text)
            print("; ".join(line), flush=True)
        print(f"after: {load_text()}")

        peer_median, peer_spread = spread([p * 1000 for p in peer])
        print(f"peer Calf {args.plugin}, process (lv2file less its bypassed copy): median {peer_median:.2f} ms "
              f"({peer_spread}); {peer_median * 1e6 / blocks:.0f} ns per 64-sample block")
        if peer_inproc:
            inproc_median, inproc_spread = spread(peer_inproc)
            print(f"peer Calf {args.plugin}, in-process (lilv less a bypassed plug-in): median {inproc_median:.0f} ns "
                  f"per 64-sample block ({inproc_spread})")
        for label, _ in benches:
            ns_median, ns_spread = spread(ours[label])
            print(f"{label}: median {ns_median:.0f} ns per 64-sample block ({ns_spread}); "
                  f"{ns_median * blocks * 1e-6:.2f} ms for the file")
            for method, values in (("process", ratios[label]), ("in-process", ratios_inproc[label])):
                if method == "in-process" and not in_process:
                    continue
                if not values:
                    print(f"{label}: the peer cost no more than its reference in any round ({method}): no ratio")
                    continue
                r_median, r_spread = spread(values)
                verdict = "holds" if r_median <= args.target else "does NOT hold"
                print(f"{label}: ratio ours / peer by {method} median {r_median:.3f} ({r_spread}) over "
                      f"{len(values)} rounds; target {args.target:g}x {verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
