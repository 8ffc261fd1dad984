#!/usr/bin/env bash
# Builds and runs every test: an optimised build, then the fuzz targets (clang) on their seeds,
# then the same suites under AddressSanitizer + UndefinedBehaviorSanitizer, then the threaded
# suites (ctest label "threads") under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/deps.sh
jobs=$(nproc)
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/plexima-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Paths below the clone are hashed relative to it, so a second clone or worktree shares the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}

configure() {  # tree name, cmake options...
  local name=$1; shift
  echo "=== $name build"
  cmake -S . -B "build/$name" -G Ninja "$@" >/dev/null
}

# The release tree is the one the README's first command builds, file by file as a user's build
# does, so a source file that compiles only beside others of its batch fails here. The sanitizer
# trees compile each folder in unity batches (by default): most of a cold build is the same
# headers parsed once per file.
configure release -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=OFF
cmake --build build/release -j "$jobs"
echo "=== release tests"
ctest --test-dir build/release --output-on-failure -j "$jobs" --timeout 900

# Every fuzz target built with clang and run on its seeds (the release tests leave them) for a
# few seconds each.
scripts/test-fuzz.sh "$jobs"

configure asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
  -DPLEXIMA_SANITIZE=ON -DPLEXIMA_BENCH=OFF
cmake --build build/asan -j "$jobs"
echo "=== asan tests"
ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 900

# Threaded suites live in tests/threads (ctest label "threads"); only that executable is
# built under ThreadSanitizer.
if compgen -G "tests/threads/*.cpp" >/dev/null; then
  configure tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
    -DPLEXIMA_TSAN=ON -DPLEXIMA_BENCH=OFF
  cmake --build build/tsan -j "$jobs" --target test_threads
  echo "=== tsan tests"
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 900 -L threads
fi
echo "=== all test trees passed"
