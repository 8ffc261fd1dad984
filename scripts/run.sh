#!/usr/bin/env bash
# Builds the stand-in host and runs the main job: audio rendered through the plug-in.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/deps.sh
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/plexima-ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
# File by file, no unity batches: the same tree the test command builds and tests.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target plexima-host
# As an installer would: the folders the plug-in looks in for presets, Vedorave presets and MIDI
# maps, made where missing.
build/release/Host/plexima-host content-folders
mkdir -p out
[ $# -gt 0 ] || set -- render --demo out/demo.wav
build/release/Host/plexima-host "$@"
