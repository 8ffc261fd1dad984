#!/usr/bin/env python3
"""Our engines' cost per block and their ratio to every peer, by both methods, in one table.

Runs the peer-suite entries of plexima-bench for the engines below (--rounds times, every run
pinned to one core) and prints per engine: our CPU ns per 64-frame stereo block on the suites'
minute of noise, on the same blocks as the in-process peer and less the same loop with an idle
engine in its place (gross: without that; slot: inside a slot, where the entry gives it), and per
peer the ratio ours / peer (below 1: ours costs less) by each method:
  process     the peer as a whole program (sox -D, lv2file) less its copy-only run
  in-process  a Calf peer through lilv on the same 64-frame blocks as ours, less a bypassed plug-in
Each figure is the median over the rounds; its spread is the interquartile range as a percentage
of the median, over the rounds when there are several, else over the runs inside the one round
(the benchmark's passes for ours, the seven alternating pairs for a peer). The load average is
printed before and after. With the defaults (three rounds) the table takes four to six minutes.

usage: bench/peer_table.py [--bench PATH] [--core N] [--rounds N] [--filter REGEX]
"""

import argparse
import os
import re
import statistics
import sys
import time

from peer_ratio import BLOCK, RATE, SUITE_SECONDS, benchmark_rows

BLOCKS = SUITE_SECONDS * RATE // BLOCK

# (benchmark entry, what the row is called). The menu's engines first, then the older classes.
ENTRIES = [
    ("Peers/Pattern Delay", "Pattern Delay"),
    ("Peers/Reverse Delay", "Reverse Delay"),
    ("Peers/Ringmodulator", "Ringmodulator"),
    ("Filters/Filter/Lowpass", "Filter (lowpass)"),
    ("Peers/Guitar Amp", "Guitar Amp"),
    ("Filters/Flanger", "Flanger, delay held"),
    ("Filters/Flanger/swept", "Flanger, delay swept"),
    ("Filters/Phaser/3 Stages/swept", "Phaser, swept"),
] + [(f"{name}/peers", name) for name in (
    "OTSpringTime", "OTIcebergDelay", "OTDynPitchDelay", "OTAnalogFilter", "OTPitchDelayPlexima", "OTTCompMax",
    "OTGrooveDelay", "OTVinyl", "OTOctaverb", "OTStereoPhaser", "OTDrumverb", "OTReverseDelayPlexima")]


def load_text():
    one, five, fifteen = os.getloadavg()
    return f"load average {one:.2f}, {five:.2f}, {fifteen:.2f}"


def entries_names(entries):
    """The entry names as they stand in a benchmark filter (which takes a POSIX extended
    expression: only the dot needs its escape among the names' characters)."""
    return [name.replace(".", r"\.") for name, _ in entries]


def run_round(bench, entries):
    """The benchmark rows of one run of the entries, by entry name (without /real_time or
    /iterations:1); a failed entry is missing."""
    pattern = "^(" + "|".join(entries_names(entries)) + r")(/real_time|/iterations:1)?$"
    rows = benchmark_rows(bench, pattern) or []
    found = {}
    for row in rows:
        name = re.sub(r"/(real_time|iterations:1)$", "", row.get("name", ""))
        if "error_occurred" not in row:
            found[name] = row
    return found


def peers_of(row):
    """The peer names of a row: every <name>_ratio counter that is not an in-process one."""
    return sorted(key[:-len("_ratio")] for key in row if key.endswith("_ratio") and not key.endswith("_lv2_ratio"))


def figure(values, inner_iqr):
    """Median of the rounds' values and the spread as text: over the rounds when there are several,
    else the round's own interquartile range (a fraction)."""
    values = [v for v in values if v is not None]
    if not values:
        return None, "-"
    median = statistics.median(values)
    if len(values) >= 2 and median:
        q = statistics.quantiles(values, n=4) if len(values) >= 4 else [min(values), median, max(values)]
        return median, f"±{50 * (q[-1] - q[0]) / abs(median):.0f}%"
    iqr = inner_iqr[0] if inner_iqr and inner_iqr[0] is not None else None
    return median, (f"±{50 * iqr:.0f}%" if iqr is not None else "-")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", default=os.path.join(here, "..", "build", "release", "bench", "plexima-bench"))
    parser.add_argument("--core", type=int, default=5, help="the one core every run is pinned to")
    parser.add_argument("--rounds", type=int, default=3, help="runs of the whole table (spread over the rounds from 2 on)")
    parser.add_argument("--filter", default="", help="only the rows whose name matches this regular expression")
    args = parser.parse_args()
    if not os.access(args.bench, os.X_OK):
        print(f"no benchmark binary at {args.bench}: build plexima-bench first")
        return 1
    entries = [(name, label) for name, label in ENTRIES if re.search(args.filter, label)]
    os.sched_setaffinity(0, {args.core})  # the benchmark and the peers it starts inherit the core

    began = time.time()
    print(f"every run on core {args.core}, {args.rounds} round(s); before: {load_text()}", flush=True)
    rounds = [run_round(args.bench, entries) for _ in range(args.rounds)]
    print(f"after: {load_text()}; {time.time() - began:.0f} s")
    print("ours: ns per 64-frame stereo block at 44.1 kHz (in-process, less an idle engine on the same bench or, "
          "for the older classes, the same loop without one; 'gross': without that; 'slot': inside a slot). "
          "ratio = ours / peer: 'process' = whole program less its copy run (sox -D, lv2file), "
          "'in-process' = lilv on the same blocks less a bypassed plug-in. ± = half the interquartile range.")
    print(f"{'engine':24s} {'ours ns':>8s} {'':>5s} {'gross ns':>8s} {'slot ns':>8s}  {'peer':20s} {'process':>8s} {'':>5s} "
          f"{'in-process':>10s} {'':>5s}")
    for name, label in entries:
        rows = [r[name] for r in rounds if name in r]
        if not rows:
            print(f"{label:24s} failed or not built")
            continue

        def values(key):
            return [row.get(key) for row in rows]

        ours, ours_spread = figure([v * 1e9 / BLOCKS if v else None for v in values("ours_s")], values("ours_iqr"))
        gross, _ = figure([v * 1e9 / BLOCKS if v else None for v in values("ours_gross_s")], [])
        slot, _ = figure([v * 1e9 / BLOCKS if v else None for v in values("ours_slot_s")], values("ours_slot_iqr"))
        head = (f"{label:24s} {ours:8.0f} {ours_spread:>5s} {(f'{gross:8.0f}' if gross else '-'):>8s} "
                f"{(f'{slot:8.0f}' if slot else '-'):>8s}")
        peers = peers_of(rows[0])
        if not peers:
            print(f"{head}  no peer available ({rows[0].get('label', '')})")
        for peer in peers:
            # Inside one round a ratio spreads as ours and the peer together.
            def both(key):
                return [(row.get("ours_iqr") or 0.0) + row[key] if key in row else None for row in rows]

            process, process_spread = figure(values(f"{peer}_ratio"), both(f"{peer}_iqr"))
            inproc, inproc_spread = figure(values(f"{peer}_lv2_ratio"), both(f"{peer}_lv2_iqr"))
            print(f"{head}  {peer:20s} {process:8.2f} {process_spread:>5s} "
                  f"{(f'{inproc:10.2f}' if inproc else '-'):>10s} {inproc_spread:>5s}")
            head = " " * len(head)
    return 0


if __name__ == "__main__":
    sys.exit(main())
