#!/usr/bin/env bash
# Builds every fuzz target with clang in build/fuzz (the README's commands) and runs each on its
# seeds for a few seconds, so that the fuzz build cannot break unseen and a seed or a near
# mutation of one that crashes, leaks or allocates without bound fails the test command. The
# seeds come from the release tree's replay tests (build/release/tests/fuzz-corpus, so the
# release tests run first) and from the targets' own seed generators.
#   scripts/test-fuzz.sh [JOBS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${1:-$(nproc)}
seconds=${PLEXIMA_FUZZ_SECONDS:-5}
corpora=$root/build/release/tests/fuzz-corpus

echo "=== fuzz build"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DPLEXIMA_FUZZ=ON -DPLEXIMA_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzz_all

echo "=== fuzz runs"
work=$root/build/fuzz/runs
rm -rf "$work"
mkdir -p "$work/generated"
# The targets' scratch files go into this tree, not the system's temp folder: a target removes
# its own when it ends, and what a crash leaves goes with the folder below.
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
# The generators' seeds and the models' (written by the release tree's replay test).
for name in audiofile sampleblock samplers; do
  mkdir -p "$work/generated/$name"
  "build/fuzz/fuzz/fuzz_${name}_seeds" "$work/generated/$name" >/dev/null
done
mkdir -p "$work/generated/models"
(cd "$work" && PLEXIMA_MODEL_SEED_DIR="$work/generated/models" \
  "$root/build/release/tests/test_library" --gtest_filter='ModelFuzzTest.*' >/dev/null)

failed=()
for target in state preset_file bank controller_map vedorave nks host_wav host_midi_list presetdb decoder \
              audiofile sampleblock samplers models; do
  seeds=$corpora/$target
  [ -d "$work/generated/$target" ] && seeds=$work/generated/$target
  if [ -z "$(ls -A "$seeds" 2>/dev/null)" ]; then
    echo "fuzz_$target: no seeds in $seeds"
    failed+=("$target")
    continue
  fi
  # New inputs go to a scratch folder (the first one named); the seeds stay as they are.
  mkdir -p "$work/$target"
  if (cd "$work" && "$root/build/fuzz/fuzz/fuzz_$target" "$work/$target" "$seeds" -seed=1 -runs=100000 \
        -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 -artifact_prefix="$work/$target-" \
        >"$work/$target.log" 2>&1); then
    echo "fuzz_$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/$target.log" | tail -1)"
  else
    echo "fuzz_$target FAILED (log: $work/$target.log)"
    tail -n 30 "$work/$target.log"
    failed+=("$target")
  fi
done
rm -rf "$TMPDIR"
if ((${#failed[@]})); then
  echo "fuzz targets failed: ${failed[*]}"
  exit 1
fi
