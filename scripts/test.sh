#!/usr/bin/env bash
# Builds and runs every test: an optimised build, then the same suites under
# AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/deps.sh
jobs=$(nproc)
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/plexima-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

run_tree() {  # name, ctest label filter, cmake options...
  local name=$1 filter=$2; shift 2
  echo "=== $name build"
  cmake -S . -B "build/$name" -G Ninja "$@" >/dev/null
  cmake --build "build/$name" -j "$jobs"
  echo "=== $name tests"
  ctest --test-dir "build/$name" --output-on-failure -j "$jobs" --timeout 900 $filter
}

run_tree release "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_tree asan "" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DPLEXIMA_SANITIZE=ON -DPLEXIMA_BENCH=OFF
echo "=== all test trees passed"
