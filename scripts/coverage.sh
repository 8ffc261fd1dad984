#!/usr/bin/env bash
# Shows which lines of the program no test runs.
#
#   scripts/coverage.sh            configure and build build/coverage, run the whole test suite
#                                  there, write the report
#   scripts/coverage.sh --report   only write the report again from the counts of the last run
#
# The tree is built with gcc --coverage at -Og, file by file (no unity batches), without the
# benchmarks and the sanitizers. The counts the build itself leaves (the artwork generator runs
# while building) are removed before the tests run, so only what a test ran is counted.
#
# The report, in build/coverage:
#   coverage-summary.txt   lines run and lines in all, per folder of the program and in all
#   coverage-unrun.txt     per source file, each line no test ran, with its number and text
#   coverage-files.txt     gcovr's table: per file the lines, the lines run and their ranges
#   coverage.json          gcovr's counts per line, for other tools
# Tests, benchmarks, fuzz targets, generated files and system headers are left out. A source
# compiled into several objects (a host file in the host and in its test program, a header's
# inline functions in every object) is counted once per source line: the counts of the same
# line from every object are added together.
#
# A cold run takes about 45 minutes on 4 cores (the build about 25, the suite about 20); a run
# after a small change, with ccache warm, mostly the suite's time. It uses 4 jobs, for a shared
# machine; COVERAGE_JOBS=N changes that. It needs gcovr (apt-get install gcovr). The tests'
# verdicts do not stop the report; the script exits with the suite's status.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tree=build/coverage
jobs=${COVERAGE_JOBS:-4}

if ! command -v gcovr >/dev/null; then
  echo "coverage.sh: gcovr is missing: apt-get install gcovr" >&2
  exit 2
fi

suite_status=0
if [ "${1:-}" != "--report" ]; then
  scripts/deps.sh
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/plexima-ccache}
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
  # Atomic counters: the threaded suites would otherwise lose counts of lines two threads run.
  flags="--coverage -fprofile-update=atomic -Og -g"
  echo "=== coverage build"
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Coverage \
    -DCMAKE_C_FLAGS_COVERAGE="$flags" -DCMAKE_CXX_FLAGS_COVERAGE="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS_COVERAGE=--coverage -DCMAKE_SHARED_LINKER_FLAGS_COVERAGE=--coverage \
    -DCMAKE_MODULE_LINKER_FLAGS_COVERAGE=--coverage \
    -DCMAKE_UNITY_BUILD=OFF -DPLEXIMA_UNITY_TESTS=OFF -DPLEXIMA_BENCH=OFF \
    -DPLEXIMA_SANITIZE=OFF -DPLEXIMA_TSAN=OFF -DPLEXIMA_FUZZ=OFF >/dev/null
  cmake --build "$tree" -j "$jobs"
  find "$tree" -name '*.gcda' -delete
  echo "=== tests"
  ctest --test-dir "$tree" --output-on-failure -j "$jobs" --timeout 900 || suite_status=$?
fi

echo "=== report"
# gcov runs from each object's folder; --root names the sources that are the program's own.
gcovr --root "$root" --object-directory "$tree" -j "$jobs" \
  --exclude "$root/tests/" --exclude "$root/bench/" --exclude "$root/fuzz/" --exclude "$root/build/" \
  --gcov-ignore-parse-errors \
  --txt "$tree/coverage-files.txt" --json "$tree/coverage.json" --json-pretty
python3 scripts/coverage_report.py "$root" "$tree/coverage.json" "$tree/coverage-summary.txt" "$tree/coverage-unrun.txt"
cat "$tree/coverage-summary.txt"
exit "$suite_status"
